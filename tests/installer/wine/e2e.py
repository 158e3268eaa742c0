#!/usr/bin/env python3
"""End-to-end tests of readerinstaller.exe under Wine (x86_64 only).

  e2e.py template  --work DIR
      makes the template Wine prefix DIR/template (once per test run).
  e2e.py scenario NAME --work DIR --exe EXE --payload FILE --holdfile EXE
      copies the template to DIR/NAME, sets the registry and files up, runs
      the installer, and checks files, registry, started processes and
      message boxes. The prefix is removed again when the scenario passes.

Message boxes and process starts are read from Wine's relay log
(HKCU\\Software\\Wine\\Debug "RelayInclude"), not from the program."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

RELAYED = "MessageBoxA;MessageBoxW;CreateProcessA;WaitForSingleObject;LoadLibraryA"
CAPTION = "KTB Reader Installer"
M2 = "Your QVX Reader is already up-to-date"
M3 = ("The Internet Explorer plugin is currently in use.\n"
      "The new plugin will not be available until you close all\n"
      "Internet Explorer sessions")
M4 = ("The Mozilla plugin is currently in use.\n"
      "The new plugin will not be available until you close all\n"
      "Mozilla (Netscape or Firefox) sessions")
REGSVR32 = r"C:\windows\system32\regsvr32.exe"
READER = r"C:\windows\ktbreader.exe"
CONTROL_CLASS = r"HKLM\Software\Classes\CLSID\{6F1D3A52-8C4E-4B27-9E61-2A7D5C0B9F34}\InprocServer32"


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok:", what)


def wine_env(prefix, relay=False):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.update(WINEPREFIX=prefix, WINEDLLOVERRIDES="mscoree,mshtml=",
               WINEDEBUG="-all,+relay" if relay else "-all", WINEARCH="win64")
    return env


def wine(prefix, *args, relay_log=None, timeout=300):
    stderr = open(relay_log, "w") if relay_log else subprocess.DEVNULL
    try:
        return subprocess.run(["wine", *args], env=wine_env(prefix, relay_log is not None),
                              stdout=subprocess.DEVNULL, stderr=stderr, timeout=timeout).returncode
    finally:
        if relay_log:
            stderr.close()


def wait_server(prefix):
    subprocess.run(["wineserver", "-w"], env=wine_env(prefix), timeout=300, check=False)


def make_template(work):
    template = os.path.join(work, "template")
    shutil.rmtree(template, ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    subprocess.run(["wineboot", "-i"], env=wine_env(template), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=600, check=True)
    wine(template, "reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude", "/t", "REG_SZ",
         "/d", RELAYED, "/f")
    wait_server(template)
    check(os.path.isfile(os.path.join(template, "drive_c/windows/system32/regsvr32.exe")),
          "template prefix has regsvr32.exe")


# ---- relay log ------------------------------------------------------------

STRING = r'[0-9a-f]+ "((?:[^"\\]|\\.)*)"'
CALL = re.compile(r"^([0-9a-f]+):Call (\S+)\((.*)\) ret=")


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "x":
                out.append(chr(int(text[i + 2:i + 4], 16)))
                i += 4
                continue
            out.append({"n": "\n", "r": "\r", "t": "\t"}.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def relay_events(log):
    """The installer's calls in order: ('process', app, command line),
    ('wait', timeout), ('load', library) and ('message', owner, text, caption,
    flags). The installer has one thread: the one that shows its message
    boxes and starts its processes."""
    with open(log, errors="replace") as f:
        calls = [m.groups() for m in map(CALL.match, f) if m]
    threads = [tid for tid, name, _ in calls if name in ("user32.MessageBoxA", "KERNEL32.CreateProcessA")]
    events = []
    for tid, name, args in calls:
        if not threads or tid != threads[0]:
            continue
        if name == "KERNEL32.CreateProcessA":
            app, cmd = re.findall(STRING, args)[:2]
            events.append(("process", unescape(app), unescape(cmd)))
        elif name == "KERNEL32.WaitForSingleObject":
            events.append(("wait", args.split(",")[1]))
        elif name == "KERNEL32.LoadLibraryA":
            events.append(("load", unescape(re.findall(STRING, args)[0])))
        elif name == "user32.MessageBoxA":
            owner = args.split(",")[0]
            text, caption = re.findall(STRING, args)[:2]
            flags = args.rsplit(",", 1)[1]
            events.append(("message", int(owner, 16), unescape(text), unescape(caption), int(flags, 16)))
    return events


def processes(events):
    """(application, command line, waited) for each process started."""
    out = []
    for i, e in enumerate(events):
        if e[0] == "process":
            nxt = events[i + 1] if i + 1 < len(events) else None
            out.append((e[1], e[2], bool(nxt and nxt[0] == "wait" and nxt[1] == "ffffffff")))
    return out


def messages(events):
    for e in events:
        if e[0] == "message":
            check(e[1] == 0 and e[4] == 0, "message box has no owner, only OK, no icon")
    return [(e[3], e[2]) for e in events if e[0] == "message"]


# ---- prefix helpers -------------------------------------------------------

class Prefix:
    def __init__(self, work, name):
        self.path = os.path.join(work, name)
        self.work = work
        shutil.rmtree(self.path, ignore_errors=True)
        subprocess.run(["cp", "-a", os.path.join(work, "template"), self.path], check=True)

    def host(self, windows_path):
        """The Linux path of C:\\... in this prefix."""
        assert windows_path[:3].upper() == "C:\\"
        return os.path.join(self.path, "drive_c", *windows_path[3:].split("\\"))

    def put(self, windows_path, data):
        path = self.host(windows_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def read(self, windows_path):
        try:
            with open(self.host(windows_path), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def regedit(self, lines):
        reg = os.path.join(self.path, "state.reg")
        with open(reg, "w", encoding="utf-16") as f:
            f.write("Windows Registry Editor Version 5.00\r\n\r\n" + "\r\n".join(lines) + "\r\n")
        check(wine(self.path, "regedit", "/S", "Z:" + reg.replace("/", "\\")) == 0, "registry set up with regedit")

    def reg_value(self, key, name=None):
        """(type, data) of a value as "reg query" shows it; name None: the default value."""
        query = ["/v", name] if name else ["/ve"]
        out = subprocess.run(["wine", "reg", "query", key, *query], env=wine_env(self.path),
                             capture_output=True, text=True, timeout=120)
        for line in out.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[0] == (name or "(Default)"):
                return parts[1], parts[2]
        return None


def expand_sz(text):
    data = (text + "\0").encode("utf-16-le")
    return "hex(2):" + ",".join("%02x" % b for b in data)


def payload(path):
    files = {}
    with open(path) as f:
        for line in f:
            resource, _, file = line.strip().partition("=")
            with open(file, "rb") as data:
                files[resource] = data.read()
    return files


def run_installer(prefix, exe, holdfile=None, held=()):
    """Runs the installer, with the files in held blocked by another process
    meanwhile; returns the relay events."""
    holder = None
    ready = os.path.join(prefix.path, "held.ready")
    release = os.path.join(prefix.path, "held.release")
    if held:
        holder = subprocess.Popen(["wine", holdfile, "Z:" + ready.replace("/", "\\"),
                                   "Z:" + release.replace("/", "\\"), *held],
                                  env=wine_env(prefix.path), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 120
        while not os.path.exists(ready):
            check(time.monotonic() < deadline and holder.poll() is None, "file holder started")
            time.sleep(0.05)
    log = os.path.join(prefix.path, "relay.log")
    code = wine(prefix.path, "Z:" + os.path.abspath(exe).replace("/", "\\"), relay_log=log)
    if holder:
        open(release, "w").close()
        check(holder.wait(timeout=120) == 0, "file holder held every file")
    wait_server(prefix.path)  # also lets a registration that was not waited for finish
    check(code == 0, "installer exit code 0")
    return relay_events(log)


# ---- scenarios ------------------------------------------------------------

def fresh_install(prefix, exe, files, _holdfile):
    events = run_installer(prefix, exe)
    for name, resource in [("nptsplug.dll", "NETSCAPE"), ("nptsplug.xpt", "NSXPT"),
                           ("tsplugin.ocx", "IEINST"), ("ktbreader.exe", "STANDALONE")]:
        check(prefix.read("C:\\windows\\" + name) == files[resource], name + " written from " + resource)
    xpt = prefix.read(r"C:\windows\nptsplug.xpt")
    check(xpt[:16] == b"XPCOM\nTypeLib\r\n\x1a" and xpt[16:18] == b"\x01\x02", "type library is XPT 1.2")
    check(prefix.read(r"C:\windows\tsplugin.exe") is not None, "standalone reader left tsplugin.exe")
    check(processes(events) == [(REGSVR32, r'regsvr32.exe /s "C:\windows\tsplugin.ocx"', False),
                                (READER, r'"C:\windows\ktbreader.exe"', True)],
          "registration started without waiting, reader started and waited for")
    check(messages(events) == [], "no message")
    check([e[1] for e in events if e[0] == "load" and "wininet" in e[1].lower()]
          == [r"C:\windows\system32\wininet.dll"], "wininet.dll loaded by its path in the system folder")
    check(prefix.reg_value(r"HKLM\Software\Classes\.qvx", "Version") == ("REG_DWORD", "0x15ed"),
          "the control registered itself: Version 5613")
    check(prefix.reg_value(CONTROL_CLASS) == ("REG_SZ", r"C:\windows\tsplugin.ocx"),
          "registered server is tsplugin.ocx")


def up_to_date(prefix, exe, _files, _holdfile):
    prefix.regedit([r"[HKEY_LOCAL_MACHINE\Software\Classes\.qvx]", '"Version"=dword:000015ed'])
    for name in ("nptsplug.dll", "tsplugin.ocx", "tsplugin.exe"):
        prefix.put("C:\\windows\\" + name, b"old " + name.encode())
    events = run_installer(prefix, exe)
    check(messages(events) == [(CAPTION, M2)], "only M2")
    check(processes(events) == [], "nothing started")
    for name in ("nptsplug.dll", "tsplugin.ocx", "tsplugin.exe"):
        check(prefix.read("C:\\windows\\" + name) == b"old " + name.encode(), name + " untouched")
    for name in ("nptsplug.xpt", "ktbreader.exe"):
        check(prefix.read("C:\\windows\\" + name) is None, name + " not written")


def plugin_folder_hklm(prefix, exe, files, _holdfile):
    firefox = r"C:\Program Files\Mozilla Firefox\plugins"
    netscape = r"C:\Program Files\Netscape"
    os.makedirs(prefix.host(firefox))
    os.makedirs(prefix.host(netscape))
    prefix.regedit([
        r"[HKEY_LOCAL_MACHINE\Software\Mozilla\Mozilla Firefox\1.5 (en-US)\Extensions]",
        '"Plugins"="%s"' % firefox.replace("\\", "\\\\"),
        r"[HKEY_LOCAL_MACHINE\Software\Netscape\Netscape 7\7.1\Main]",
        '"Install Directory"="%s"' % netscape.replace("\\", "\\\\"),
    ])
    events = run_installer(prefix, exe)
    for folder in (firefox, netscape):
        check(prefix.read(folder + r"\nptsplug.dll") == files["NETSCAPE"], "plug-in copied into " + folder)
        check(prefix.read(folder + r"\nptsplug.xpt") == files["NSXPT"], "type library copied into " + folder)
        check(prefix.read(folder + r"\nptsplug1.dll") is None, "no fallback plug-in in " + folder)
    check(messages(events) == [], "no message")


def plugin_folder_hkcu(prefix, exe, files, _holdfile):
    folder = r"C:\Program Files\Firefox\plugins"
    os.makedirs(prefix.host(folder))
    prefix.regedit([r"[HKEY_CURRENT_USER\Software\Mozilla\Firefox\Extensions]",
                    '"Plugins"=' + expand_sz(r"%ProgramFiles%\Firefox\plugins")])
    events = run_installer(prefix, exe)
    check(prefix.read(folder + r"\nptsplug.dll") == files["NETSCAPE"], "plug-in copied into the expanded HKCU folder")
    check(prefix.read(folder + r"\nptsplug.xpt") == files["NSXPT"], "type library copied there")
    check(messages(events) == [], "no message")


def files_in_use(prefix, exe, files, holdfile):
    plugins = r"C:\plugins"
    prefix.put(r"C:\windows\tsplugin.ocx", b"loaded control")
    prefix.put(plugins + r"\nptsplug.dll", b"loaded plugin")
    prefix.regedit([r"[HKEY_LOCAL_MACHINE\Software\Mozilla\Firefox\Extensions]",
                    '"Plugins"="C:\\\\plugins"'])
    events = run_installer(prefix, exe, holdfile, held=[r"C:\windows\tsplugin.ocx", plugins + r"\nptsplug.dll"])
    check(prefix.read(r"C:\windows\tsplugin.ocx") == b"loaded control", "held control left as it was")
    check(prefix.read(r"C:\windows\tsplugin1.ocx") == files["IEINST"], "control written as tsplugin1.ocx")
    check(processes(events) == [(REGSVR32, r'regsvr32.exe /u /s "C:\windows\tsplugin.ocx"', True),
                                (REGSVR32, r'regsvr32.exe /s "C:\windows\tsplugin1.ocx"', False),
                                (READER, r'"C:\windows\ktbreader.exe"', True)],
          "held name unregistered and waited for, fallback registered, reader waited for")
    check(prefix.reg_value(CONTROL_CLASS) == ("REG_SZ", r"C:\windows\tsplugin1.ocx"),
          "registered server is tsplugin1.ocx")
    check(prefix.read(plugins + r"\nptsplug.dll") == b"loaded plugin", "held plug-in left as it was")
    check(prefix.read(plugins + r"\nptsplug1.dll") == files["NETSCAPE"], "fallback plug-in beside it")
    check(prefix.read(plugins + r"\nptsplug1.xpt") == files["NSXPT"], "fallback type library beside it")
    kinds = [e[0] for e in events]
    check(messages(events) == [(CAPTION, M3), (CAPTION, M4)], "M3 then M4")
    check(kinds.index("message") > max(i for i, k in enumerate(kinds) if k == "wait"),
          "messages come after the reader has ended")


SCENARIOS = {f.__name__: f for f in (fresh_install, up_to_date, plugin_folder_hklm, plugin_folder_hkcu, files_in_use)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["template", "scenario"])
    parser.add_argument("name", nargs="?")
    parser.add_argument("--work", required=True)
    parser.add_argument("--exe")
    parser.add_argument("--payload")
    parser.add_argument("--holdfile")
    a = parser.parse_args()
    try:
        if a.command == "template":
            make_template(a.work)
        else:
            prefix = Prefix(a.work, a.name)
            SCENARIOS[a.name](prefix, a.exe, payload(a.payload), a.holdfile)
            shutil.rmtree(prefix.path, ignore_errors=True)
    except Failure as e:
        print("FAILED:", e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
