#!/usr/bin/env python3
"""End-to-end tests of readerinstaller.exe under Wine (x86_64 only).

  e2e.py template  --work DIR
      makes the template Wine prefix DIR/template (once per test run).
  e2e.py scenario NAME --work DIR --exe EXE --payload FILE --helpers DIR
      copies the template to DIR/NAME, sets the registry and files up, runs
      the installer, and checks files, registry, started processes and
      message boxes. The prefix is removed again when the scenario passes.
      NAME is a scenario below, plugin_folder.ROW for a row of the table of
      plug-in folder values (PLUGIN_FOLDER_ROWS), or retry.CASE for a case
      of an install that could not replace one file (RETRY_CASES), or
      codepage.CP for plug-in folders in a double-byte code page
      (CODEPAGE_CASES; the locale is compiled with localedef when the
      system lacks it). Exit
      code 77: the scenario cannot run here (it needs to mount a file
      system, or to make a file immutable).

Message boxes, process starts and file moves are read from Wine's relay log
(HKCU\\Software\\Wine\\Debug "RelayInclude"), not from the program."""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

RELAYED = ("MessageBoxA;MessageBoxW;CreateProcessA;CreateProcessW;WaitForSingleObject;LoadLibraryA;LoadLibraryW;"
           "LoadLibraryExA;LoadLibraryExW;SetDefaultDllDirectories;DeleteFileA;DeleteFileW;MoveFileExA;MoveFileExW")
CAPTION = "KTB Reader Installer"
M2 = "Your QVX Reader is already up-to-date"
M3 = ("The Internet Explorer plugin is currently in use.\n"
      "The new plugin will not be available until you close all\n"
      "Internet Explorer sessions")
M4 = ("The Mozilla plugin is currently in use.\n"
      "The new plugin will not be available until you close all\n"
      "Mozilla (Netscape or Firefox) sessions")
ALREADY_RUNNING = "The KTB Reader Installer is already running.\nPlease wait until it has finished."
INSTANCE_MUTEX = "Global\\KTBReaderInstaller.QVXReader"
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800
REGSVR32 = r"C:\windows\system32\regsvr32.exe"
READER = r"C:\windows\ktbreader.exe"
CONTROL_CLASS = r"HKLM\Software\Classes\CLSID\{6F1D3A52-8C4E-4B27-9E61-2A7D5C0B9F34}\InprocServer32"
FIREFOX = r"C:\Program Files\Mozilla Firefox\plugins"
SKIP = 77
# The installer's exit codes: 0 when everything is in place, else the sum of these.
EXIT_ALREADY_RUNNING = 1
EXIT_PLUGIN = 2
EXIT_CONTROL = 4
EXIT_READER = 8
EXIT_IN_USE = 32


class Skip(Exception):
    pass


def incomplete(files=(), folders=(), kept=None):
    """The message for files that could not be written and plug-in folders
    that got no copy; kept: earlier files were kept (by default: when a
    file could not be written)."""
    text = "The QVX Reader could not be installed completely.\n"
    if files:
        text += "These files could not be written:\n\n" + "".join(line + "\n" for line in files) + "\n"
    if folders:
        text += ("The browser plug-in was not placed in these folders:\n\n"
                 + "".join(line + "\n" for line in folders) + "\n")
    if kept if kept is not None else bool(files):
        text += "The files that were there before have been kept.\n"
    return text + "Please correct the cause and run the installer again."


def not_written(lines, kept=True):
    return incomplete(files=lines, kept=kept)


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok:", what)


# Environment added for every Wine process of a prefix (a locale).
PREFIX_ENV = {}


def wine_env(prefix, relay=False):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.update(WINEPREFIX=prefix, WINEDLLOVERRIDES="mscoree,mshtml=",
               WINEDEBUG="-all,+relay" if relay else "-all", WINEARCH="win64")
    env.update(PREFIX_ENV.get(prefix, {}))
    return env


# Wine's start-up maps a fixed address (its shared user data page). With the
# address space randomised, a library sometimes lands there first and the
# process dies before it runs ("failed to map the shared user data", about one
# start in 60 here); a fixed layout does not collide. Children inherit it.
FIXED_LAYOUT = ["setarch", "-R"]
WINE = FIXED_LAYOUT + ["wine"]


def wine(prefix, *args, relay_log=None, timeout=300, cwd=None):
    stderr = open(relay_log, "w") if relay_log else subprocess.DEVNULL
    try:
        return subprocess.run([*WINE, *args], env=wine_env(prefix, relay_log is not None),
                              stdout=subprocess.DEVNULL, stderr=stderr, timeout=timeout, cwd=cwd).returncode
    finally:
        if relay_log:
            stderr.close()


# Programs Wine itself starts in a prefix. Once only these are left, the
# server ends them and exits, but only after a grace of about 2 s.
WINE_SYSTEM = {"services.exe", "explorer.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe"}


def prefix_processes(prefix):
    """(pid, program) of each process of the prefix but its server; the
    program is the file name of a Windows program ("regsvr32.exe")."""
    wanted = b"WINEPREFIX=" + os.fsencode(prefix)
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if wanted not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv0 = f.read().split(b"\0")[0].decode(errors="replace")
        except OSError:  # gone meanwhile, or not ours to read
            continue
        program = re.split(r"[\\/]", argv0)[-1].strip().lower()
        if not program.startswith("wineserver"):
            found.append((int(entry), program))
    return found


def wait_server(prefix):
    """Waits until the prefix's own processes (a registration not waited
    for among them) have ended and its server has saved the registry and
    exited. When only Wine's programs are left, the server is told to end
    them at once (`wineserver -k`) instead of after its grace; it saves the
    registry as it exits either way."""
    env = wine_env(prefix)
    deadline = time.monotonic() + 300
    while time.monotonic() < deadline:
        left = prefix_processes(prefix)
        if not left:
            break
        if all(program in WINE_SYSTEM for _, program in left):
            subprocess.run(["wineserver", "-k"], env=env, timeout=60, check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            break
        time.sleep(0.02)
    subprocess.run(["wineserver", "-w"], env=env, timeout=300, check=False)


def make_template(work):
    template = os.path.join(work, "template")
    shutil.rmtree(template, ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    subprocess.run([*FIXED_LAYOUT, "wineboot", "-i"], env=wine_env(template), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=600, check=True)
    wine(template, "reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude", "/t", "REG_SZ",
         "/d", RELAYED, "/f")
    wait_server(template)
    check(os.path.isfile(os.path.join(template, "drive_c/windows/system32/regsvr32.exe")),
          "template prefix has regsvr32.exe")


# ---- relay log ------------------------------------------------------------

STRING = r'[0-9a-f]+ (L?)"((?:[^"\\]|\\.)*)"(\.\.\.)?'
CALL = re.compile(r"^([0-9a-f]+):Call (\S+)\((.*)\) ret=([0-9a-f]+)")


def unescape(text, wide=False):
    """A string as Wine's relay log shows it: \\xNN for a byte of an A
    string, \\xNNNN for a UTF-16 unit of a W string (surrogates joined)."""
    out, i = [], 0
    digits = 4 if wide else 2
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "x":
                out.append(chr(int(text[i + 2:i + 2 + digits], 16)))
                i += 2 + digits
                continue
            out.append({"n": "\n", "r": "\r", "t": "\t"}.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    joined = "".join(out)
    return joined.encode("utf-16-le", "surrogatepass").decode("utf-16-le", "replace") if wide else joined


def strings(args):
    """The quoted strings of a relay line: (text, cut) with cut True where
    the log shortened a long string (Wine ends it with "...")."""
    return [(unescape(text, wide == "L"), bool(cut)) for wide, text, cut in re.findall(STRING, args)]


def relay_events(log):
    """The installer's calls in order: ('process', app, command line),
    ('wait', timeout), ('load', library, LoadLibraryEx flags or 0),
    ('delete', path), ('move', source, target, flags),
    ('dll_directories', flags) and ('message', owner, text, caption, flags,
    text cut). The installer has one thread."""
    with open(log, errors="replace") as f:
        calls = [m.groups() for m in map(CALL.match, f) if m]
    calls = [(tid, re.sub(r"(?<=[a-z])[AW]$", "", name), args, int(ret, 16)) for tid, name, args, ret in calls]
    # Wine's own programs make W calls too, and so do Wine's libraries inside
    # the installer: its calls are those of the thread that restricts the
    # DLL search first thing that return into its own image (within 1 MiB of
    # that call's return address).
    first = next(((tid, ret) for tid, name, _, ret in calls if name == "KERNEL32.SetDefaultDllDirectories"), None)
    if first is None:
        return []
    calls = [(tid, name, args) for tid, name, args, ret in calls if tid == first[0] and ret >> 20 == first[1] >> 20]
    events = []
    for _, name, args in calls:
        if name == "KERNEL32.CreateProcess":
            (app, _), (cmd, _) = strings(args)[:2]
            events.append(("process", app, cmd))
        elif name == "KERNEL32.WaitForSingleObject":
            events.append(("wait", args.split(",")[1]))
        elif name == "KERNEL32.LoadLibrary":
            events.append(("load", strings(args)[0][0], 0))
        elif name == "KERNEL32.LoadLibraryEx":
            events.append(("load", strings(args)[0][0], int(args.rsplit(",", 1)[1], 16)))
        elif name == "KERNEL32.DeleteFile":
            events.append(("delete", strings(args)[0][0]))
        elif name == "KERNEL32.MoveFileEx":
            (source, _), (target, _) = strings(args)[:2]
            events.append(("move", source, target, int(args.rsplit(",", 1)[1], 16)))
        elif name == "KERNEL32.SetDefaultDllDirectories":
            events.append(("dll_directories", int(args, 16)))
        elif name == "user32.MessageBox":
            owner = args.split(",")[0]
            (text, cut), (caption, _) = strings(args)[:2]
            flags = args.rsplit(",", 1)[1]
            events.append(("message", int(owner, 16), text, caption, int(flags, 16), cut))
    return events


def processes(events):
    """(application, command line, waited) for each process started."""
    out = []
    for i, e in enumerate(events):
        if e[0] == "process":
            nxt = events[i + 1] if i + 1 < len(events) else None
            out.append((e[1], e[2], bool(nxt and nxt[0] == "wait" and nxt[1] == "ffffffff")))
    return out


def shown(events, expected):
    """Are the message boxes exactly the (caption, text) pairs expected? A
    text that the log shortened must be the start of the expected one."""
    boxes = [e for e in events if e[0] == "message"]
    for e in boxes:
        check(e[1] == 0 and e[4] == 0, "message box has no owner, only OK, no icon")
    if len(boxes) != len(expected):
        print("shown:", [(e[3], e[2]) for e in boxes])
        return False
    for e, (caption, text) in zip(boxes, expected):
        same = text.startswith(e[2]) and len(e[2]) >= 200 if e[5] else text == e[2]
        if e[3] != caption or not same:
            print("shown:", repr(e[3]), repr(e[2]), "cut" if e[5] else "")
            return False
    return True


# ---- prefix helpers -------------------------------------------------------

def dos(path):
    """The Wine name of a Linux path (drive Z:)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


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
        except (FileNotFoundError, NotADirectoryError):
            return None

    def names(self, windows_folder):
        return sorted(os.listdir(self.host(windows_folder)))

    def regedit(self, lines):
        reg = os.path.join(self.path, "state.reg")
        with open(reg, "w", encoding="utf-16") as f:
            f.write("Windows Registry Editor Version 5.00\r\n\r\n" + "\r\n".join(lines) + "\r\n")
        env = wine_env(self.path)
        env["WINEDEBUG"] = "err+all"  # a failure names its cause
        done = subprocess.run([*WINE, "regedit", "/S", dos(reg)], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=300)
        check(done.returncode == 0, "registry set up with regedit (exit code %d%s)" % (
            done.returncode, "".join("\n  " + line for line in done.stderr.decode(errors="replace").splitlines()[-20:])))

    def reg_value(self, key, name=None):
        """(type, data) of an HKLM value as "reg query" shows it (REG_SZ text,
        REG_DWORD as 0x...); name None: the default value. Read from the
        prefix's system.reg, which wineserver writes as it ends (each scenario
        waits for that), not with "wine reg query": a Wine process started
        just then may meet the ending server and print nothing (1 run in 113
        of fresh_install under load)."""
        assert key.upper().startswith("HKLM\\")
        section = "[" + key[5:].replace("\\", "\\\\").lower() + "]"
        wanted = ("@=" if name is None else '"%s"=' % name).lower()
        current = False
        with open(os.path.join(self.path, "system.reg"), encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("["):
                    current = line.split("] ", 1)[0].lower() + "]" == section  # "[key] time"
                elif current and line.lower().startswith(wanted):
                    value = line[len(wanted):].rstrip("\n")
                    if value.startswith("dword:"):
                        return "REG_DWORD", "0x%x" % int(value[6:], 16)
                    if value.startswith('"') and value.endswith('"'):
                        return "REG_SZ", re.sub(r"\\(.)", r"\1", value[1:-1])
                    return "other", value
        return None


def reg_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def expand_sz(text):
    data = (text + "\0").encode("utf-16-le")
    return "hex(2):" + ",".join("%02x" % b for b in data)


def payload(path):
    """RESOURCE -> (file, bytes) of the components built into the installer."""
    files = {}
    with open(path) as f:
        for line in f:
            resource, _, file = line.strip().partition("=")
            with open(file, "rb") as data:
                files[resource] = (file, data.read())
    return files


class Context:
    def __init__(self, args):
        self.exe = args.exe
        self.components = payload(args.payload)
        self.files = {resource: data for resource, (_, data) in self.components.items()}
        self.helpers = args.helpers

    def helper_file(self, name):
        return os.path.join(self.helpers, name)

    def helper(self, name):
        return os.path.join(self.helpers, name + ".exe")


def run_installer(prefix, ctx, held=(), hold_mode="open", windir=None, cwd=None, timeout=300, exe=None, code=0,
                  args=()):
    """Runs the installer, with the files in held kept by another process
    meanwhile (opened without sharing, loaded, or the mutexes named made);
    windir: the Windows folder it is given; exe: the Windows path of a copy
    of the installer to run instead; args: its command line's words after
    its name. Checks that it ends with the exit code given, and returns the
    relay events."""
    holder = None
    ready = os.path.join(prefix.path, "held.ready")
    release = os.path.join(prefix.path, "held.release")
    if held:
        holder = subprocess.Popen([*WINE, ctx.helper("holdfile"), dos(ready), dos(release), hold_mode, *held],
                                  env=wine_env(prefix.path), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 120
        while not os.path.exists(ready):
            check(time.monotonic() < deadline and holder.poll() is None, "holder started")
            time.sleep(0.05)
    log = os.path.join(prefix.path, "relay.log")
    command = [exe or dos(ctx.exe), *args]
    if windir:  # Wine sets windir for a process started from Linux; a child inherits it
        command = ["cmd", "/c", "set windir=%s&& %s" % (windir, " ".join(command))]
    started = time.monotonic()
    try:
        ended = wine(prefix.path, *command, relay_log=log, timeout=timeout, cwd=cwd)
    except subprocess.TimeoutExpired:
        subprocess.run(["wineserver", "-k"], env=wine_env(prefix.path), check=False)
        raise Failure("installer still running after %d s" % timeout)
    print("installer ran %.1f s" % (time.monotonic() - started))
    if holder:
        open(release, "w").close()
        check(holder.wait(timeout=120) == 0, "holder held every file")
    wait_server(prefix.path)  # also lets a registration that was not waited for finish
    check(ended == code, "installer exit code %d (got %d)" % (code, ended))
    return relay_events(log)


def full_install_checks(prefix, ctx, events):
    for name, resource in [("nptsplug.dll", "NETSCAPE"), ("nptsplug.xpt", "NSXPT"),
                           ("tsplugin.ocx", "IEINST"), ("ktbreader.exe", "STANDALONE")]:
        check(prefix.read("C:\\windows\\" + name) == ctx.files[resource], name + " written from " + resource)
    seen = processes(events)
    expected = [(REGSVR32, r'regsvr32.exe /s "C:\windows\tsplugin.ocx"', False),
                (READER, r'"C:\windows\ktbreader.exe"', True)]
    if seen != expected:
        print("processes seen:", seen)
        print("calls seen:", events)
    check(seen == expected, "registration started without waiting, reader started and waited for")
    check(not [n for n in prefix.names("C:\\windows") if n.lower().endswith(".tmp")], "no temporary file left")


# ---- scenarios ------------------------------------------------------------

def fresh_install(prefix, ctx):
    events = run_installer(prefix, ctx)
    full_install_checks(prefix, ctx, events)
    check(prefix.read(r"C:\windows\tsplugin.exe") is not None, "standalone reader left tsplugin.exe")
    check(shown(events, []), "no message")
    libraries = [e for e in events if e[0] in ("load", "dll_directories")]
    check(libraries == [("dll_directories", LOAD_LIBRARY_SEARCH_SYSTEM32),
                        ("load", "wininet.dll", LOAD_LIBRARY_SEARCH_SYSTEM32)],
          "libraries from the system folder only, set before any is loaded; wininet.dll from there: %s" % libraries)
    check(prefix.reg_value(r"HKLM\Software\Classes\.qvx", "Version") == ("REG_DWORD", "0x15ed"),
          "the control registered itself: Version 5613")
    check(prefix.reg_value(CONTROL_CLASS) == ("REG_SZ", r"C:\windows\tsplugin.ocx"),
          "registered server is tsplugin.ocx")


INSTALLED = {"nptsplug.dll": "NETSCAPE", "nptsplug.xpt": "NSXPT", "tsplugin.ocx": "IEINST",
             "ktbreader.exe": "STANDALONE"}


def up_to_date(prefix, ctx):
    """Version 5613 and the files carried, in the Windows folder and in a
    browser's plug-in folder: only M2, nothing written or started."""
    prefix.regedit([r"[HKEY_LOCAL_MACHINE\Software\Classes\.qvx]", '"Version"=dword:000015ed',
                    r"[HKEY_LOCAL_MACHINE\Software\Mozilla\Mozilla Firefox\2.0\Extensions]",
                    '"Plugins"=' + reg_string(FIREFOX)])
    files = {"C:\\windows\\" + name: ctx.files[resource] for name, resource in INSTALLED.items()}
    files[r"C:\windows\tsplugin.exe"] = b"installed reader"
    files[FIREFOX + r"\nptsplug.dll"] = ctx.files["NETSCAPE"]
    files[FIREFOX + r"\nptsplug.xpt"] = ctx.files["NSXPT"]
    for path, data in files.items():
        prefix.put(path, data)
        os.utime(prefix.host(path), ns=(10**18, 10**18))  # a time that no write leaves
    events = run_installer(prefix, ctx)
    check(shown(events, [(CAPTION, M2)]), "only M2")
    check(processes(events) == [], "nothing started")
    for path, data in files.items():
        check(prefix.read(path) == data and os.stat(prefix.host(path)).st_mtime_ns == 10**18, path + " untouched")


def plugin_folder_hklm(prefix, ctx):
    firefox = r"C:\Program Files\Mozilla Firefox\plugins"
    netscape = r"C:\Program Files\Netscape"
    os.makedirs(prefix.host(firefox))
    os.makedirs(prefix.host(netscape))
    prefix.put(firefox + r"\nptsplug.dll", b"earlier plugin")
    prefix.regedit([
        r"[HKEY_LOCAL_MACHINE\Software\Mozilla\Mozilla Firefox\1.5 (en-US)\Extensions]",
        '"Plugins"=' + reg_string(firefox),
        r"[HKEY_LOCAL_MACHINE\Software\Netscape\Netscape 7\7.1\Main]",
        '"Install Directory"=' + reg_string(netscape),
    ])
    events = run_installer(prefix, ctx)
    for folder in (firefox, netscape):
        check(prefix.read(folder + r"\nptsplug.dll") == ctx.files["NETSCAPE"], "plug-in copied into " + folder)
        check(prefix.read(folder + r"\nptsplug.xpt") == ctx.files["NSXPT"], "type library copied into " + folder)
        check(prefix.names(folder) == ["nptsplug.dll", "nptsplug.xpt"], "nothing else in " + folder)
    check(shown(events, []), "no message")


def files_in_use(prefix, ctx):
    """Files held open without sharing: the fallback names."""
    plugins = r"C:\plugins"
    prefix.put(r"C:\windows\tsplugin.ocx", b"loaded control")
    prefix.put(plugins + r"\nptsplug.dll", b"loaded plugin")
    prefix.regedit([r"[HKEY_LOCAL_MACHINE\Software\Mozilla\Firefox\Extensions]", '"Plugins"=' + reg_string(plugins)])
    events = run_installer(prefix, ctx, held=[r"C:\windows\tsplugin.ocx", plugins + r"\nptsplug.dll"],
                           code=EXIT_IN_USE)
    check(prefix.read(r"C:\windows\tsplugin.ocx") == b"loaded control", "held control left as it was")
    in_use_checks(prefix, ctx, events, plugins, b"loaded plugin")


def in_use_checks(prefix, ctx, events, plugins, earlier_plugin):
    check(prefix.read(r"C:\windows\tsplugin1.ocx") == ctx.files["IEINST"], "control written as tsplugin1.ocx")
    check(processes(events) == [(REGSVR32, r'regsvr32.exe /u /s "C:\windows\tsplugin.ocx"', True),
                                (REGSVR32, r'regsvr32.exe /s "C:\windows\tsplugin1.ocx"', False),
                                (READER, r'"C:\windows\ktbreader.exe"', True)],
          "held name unregistered and waited for, fallback registered, reader waited for")
    check(prefix.reg_value(CONTROL_CLASS) == ("REG_SZ", r"C:\windows\tsplugin1.ocx"),
          "registered server is tsplugin1.ocx")
    check(prefix.read(plugins + r"\nptsplug.dll") == earlier_plugin, "held plug-in left as it was")
    check(prefix.read(plugins + r"\nptsplug1.dll") == ctx.files["NETSCAPE"], "fallback plug-in beside it")
    check(prefix.read(plugins + r"\nptsplug1.xpt") == ctx.files["NSXPT"], "fallback type library beside it")
    check(not [n for n in prefix.names(plugins) if n.lower().endswith(".tmp")], "no temporary file left")
    kinds = [e[0] for e in events]
    check(shown(events, [(CAPTION, M3), (CAPTION, M4)]), "M3 then M4")
    reader_waited = 1 + next(i for i, e in enumerate(events) if e[0] == "process" and e[1] == READER)
    check(kinds[reader_waited] == "wait" and kinds.index("message") > reader_waited,
          "messages come after the reader has ended")


def loaded_dlls(prefix, ctx):
    """The control and the plug-in loaded with LoadLibrary by another process,
    as Internet Explorer and a Mozilla browser hold them: deleting them fails
    with error 5, not 32, and both count as in use."""
    plugins = r"C:\plugins"
    # The earlier files: the stand-ins with a few bytes after the image, so
    # that they still load but differ from the new ones.
    earlier_control = ctx.files["IEINST"] + b"earlier"
    earlier_plugin = ctx.files["NETSCAPE"] + b"earlier"
    prefix.put(r"C:\windows\tsplugin.ocx", earlier_control)
    prefix.put(plugins + r"\nptsplug.dll", earlier_plugin)
    prefix.regedit([r"[HKEY_LOCAL_MACHINE\Software\Mozilla\Firefox\Extensions]", '"Plugins"=' + reg_string(plugins)])
    events = run_installer(prefix, ctx, held=[r"C:\windows\tsplugin.ocx", plugins + r"\nptsplug.dll"],
                           hold_mode="load", code=EXIT_IN_USE)
    check(prefix.read(r"C:\windows\tsplugin.ocx") == earlier_control, "loaded control left as it was")
    in_use_checks(prefix, ctx, events, plugins, earlier_plugin)


def disk_full(prefix, ctx):
    """A full disk under an earlier installation (Version 5612): nothing of
    it is lost, nothing is registered or started, and one message says which
    files could not be written and why."""
    full = prefix.host(r"C:\full")
    os.makedirs(full)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", full],
                             stderr=subprocess.PIPE, text=True)
    if mounted.returncode != 0:
        raise Skip("cannot mount a tmpfs here: " + mounted.stderr.strip())
    try:
        earlier = {"nptsplug.dll": b"earlier plugin", "nptsplug.xpt": b"earlier typelib",
                   "tsplugin.ocx": b"earlier control", "tsplugin3.ocx": b"earlier fallback",
                   "tsplugin.exe": b"earlier reader", "ktbreader.exe": b"earlier setup"}
        for name, data in earlier.items():
            prefix.put("C:\\full\\" + name, data)
        filler = os.open(os.path.join(full, "filler"), os.O_WRONLY | os.O_CREAT)  # the rest of the disk
        try:
            while os.write(filler, b"\0" * 4096) > 0:
                pass
        except OSError:
            pass
        finally:
            os.close(filler)
        prefix.regedit([r"[HKEY_LOCAL_MACHINE\Software\Classes\.qvx]", '"Version"=dword:000015ec'])
        events = run_installer(prefix, ctx, windir=r"C:\full", code=EXIT_PLUGIN | EXIT_CONTROL | EXIT_READER)
        for name, data in earlier.items():
            check(prefix.read("C:\\full\\" + name) == data, name + " kept")
        check(sorted(prefix.names(r"C:\full")) == sorted([*earlier, "filler"]), "no temporary file left")
        check(processes(events) == [], "nothing unregistered, registered or started")
        check(prefix.reg_value(r"HKLM\Software\Classes\.qvx", "Version") == ("REG_DWORD", "0x15ec"),
              "Version still 5612")
        check(shown(events, [(CAPTION, not_written([
            r"C:\full\nptsplug.dll (the disk is full)", r"C:\full\nptsplug.xpt (the disk is full)",
            r"C:\full\tsplugin.ocx (the disk is full)", r"C:\full\ktbreader.exe (the disk is full)"]))]),
            "one message names the files and the full disk; no M4")

        # The stand-in standalone reader on the same full disk keeps the
        # installed tsplugin.exe instead of leaving a cut-off copy.
        reader = ctx.components["STANDALONE"][0]
        code = wine(prefix.path, "cmd", "/c", "set windir=C:\\full&& " + dos(reader))
        check(code == 1, "stand-in reader reports that it could not install itself")
        check(prefix.read(r"C:\full\tsplugin.exe") == earlier["tsplugin.exe"], "installed tsplugin.exe kept")
        check(sorted(prefix.names(r"C:\full")) == sorted([*earlier, "filler"]), "no temporary file left by it")
    finally:
        wait_server(prefix.path)
        subprocess.run(["umount", full], check=False)


def windir_missing(prefix, ctx):
    """A Windows folder that does not exist: the message names the cause in
    words, and says nothing of earlier files kept (there were none)."""
    events = run_installer(prefix, ctx, windir=r"C:\nowhere", code=EXIT_PLUGIN | EXIT_CONTROL | EXIT_READER)
    check(processes(events) == [], "nothing registered or started")
    check(shown(events, [(CAPTION, not_written([r"C:\nowhere\%s (the folder does not exist)" % name for name in
                                               ("nptsplug.dll", "nptsplug.xpt", "tsplugin.ocx", "ktbreader.exe")],
                                              kept=False))]),
          "one message says that the folder does not exist, and claims no files kept")
    check(not os.path.exists(prefix.host(r"C:\nowhere")), r"C:\nowhere not created")


def already_running(prefix, ctx):
    """Another installer holds the installer's mutex: this one says that it
    is already running, and ends without writing or starting anything."""
    prefix.regedit([r"[HKEY_LOCAL_MACHINE\Software\Mozilla\Mozilla Firefox\2.0\Extensions]",
                    '"Plugins"=' + reg_string(FIREFOX)])
    os.makedirs(prefix.host(FIREFOX))
    windows_before = prefix.names(r"C:\windows")
    events = run_installer(prefix, ctx, held=[INSTANCE_MUTEX], hold_mode="mutex", code=EXIT_ALREADY_RUNNING)
    check(shown(events, [(CAPTION, ALREADY_RUNNING)]), "only: the installer is already running")
    check(processes(events) == [], "nothing started")
    check(prefix.names(r"C:\windows") == windows_before, "nothing written to the Windows folder")
    check(prefix.names(FIREFOX) == [], "nothing written to the plug-in folder")
    check(not [e for e in events if e[0] == "load"], "no library loaded")


def three_at_once(prefix, ctx):
    """Three installers started together over an earlier reader with a
    browser plug-in folder: one installs, each other one either says that
    an installer is already running or, started after it, finds the reader
    up to date. No other message, no fallback pair, no stray file."""
    earlier_install(prefix, ctx, "15ec")
    processes_ = []
    for i in range(3):
        log = open(os.path.join(prefix.path, "relay-%d.log" % i), "w")
        processes_.append((subprocess.Popen([*WINE, dos(ctx.exe)], env=wine_env(prefix.path, True),
                                            stdout=subprocess.DEVNULL, stderr=log), log))
    codes = []
    for process, log in processes_:
        codes.append(process.wait(timeout=300))
        log.close()
    wait_server(prefix.path)
    runs = [relay_events(os.path.join(prefix.path, "relay-%d.log" % i)) for i in range(3)]
    boxes = [[(e[3], e[2]) for e in events if e[0] == "message"] for events in runs]
    print("messages:", boxes)
    installed = [events for events in runs if any(e[0] == "process" for e in events)]
    check(len(installed) >= 1, "one installer installed")
    check(all(b in ([], [(CAPTION, ALREADY_RUNNING)], [(CAPTION, M2)]) for b in boxes),
          "no message but 'already running' or 'up to date'")
    check(sum(b == [] for b in boxes) == 1, "exactly one installed and said nothing")
    check(sorted(codes) == sorted(EXIT_ALREADY_RUNNING if b == [(CAPTION, ALREADY_RUNNING)] else 0 for b in boxes),
          "exit code 1 for each that found another running, else 0: %s" % codes)
    complete_install_checks(prefix, ctx)


def planted_dll(prefix, ctx):
    """The installer started from a download folder that holds DLLs named
    like libraries Windows loads for it: none of them is loaded."""
    downloads = r"C:\users\Public\Downloads"
    planted = ["shcore.dll", "shlwapi.dll", "shell32.dll", "mpr.dll", "ws2_32.dll", "zlib1.dll", "version.dll",
               "secur32.dll", "crypt32.dll", "iphlpapi.dll", "userenv.dll", "wininet.dll"]
    with open(ctx.helper_file("planted.dll"), "rb") as f:
        dll = f.read()
    with open(ctx.exe, "rb") as f:
        prefix.put(downloads + r"\readerinstaller.exe", f.read())
    for name in planted:
        prefix.put(downloads + "\\" + name, dll)
    # The planted DLL works: loaded on purpose, it leaves its mark.
    check(wine(prefix.path, ctx.helper("holdfile"), dos(os.path.join(prefix.path, "r")),
               dos(os.path.join(prefix.path, "r")), "load", downloads + r"\shcore.dll") == 0, "planted DLL loads")
    check(prefix.read(downloads + r"\shcore.dll.ran") is not None, "a loaded planted DLL leaves its mark")
    os.remove(prefix.host(downloads + r"\shcore.dll.ran"))
    events = run_installer(prefix, ctx, exe=downloads + r"\readerinstaller.exe", cwd=prefix.host(downloads))
    full_install_checks(prefix, ctx, events)
    ran = [n for n in prefix.names(downloads) if n.endswith(".ran")]
    check(ran == [], "no planted DLL ran inside the installer: %s" % ran)


def many_decoys(prefix, ctx):
    """A browser sorted after 10,000 decoy keys in the browsers' shape and a
    deep decoy tree still gets the plug-in."""
    lines = []
    for product in range(100):
        for version in range(100):
            lines.append(r"[HKEY_LOCAL_MACHINE\Software\Mozilla\Decoy %02d\%02d.0]" % (product, version))
    lines.append(r"[HKEY_LOCAL_MACHINE\Software\Mozilla\Decoy 00\00.0" + r"\deeper" * 200 + "]")
    lines += [r"[HKEY_LOCAL_MACHINE\Software\Mozilla\Zeta Browser\2.0\Extensions]", '"Plugins"=' + reg_string(FIREFOX)]
    prefix.regedit(lines)
    os.makedirs(prefix.host(FIREFOX))
    events = run_installer(prefix, ctx)
    full_install_checks(prefix, ctx, events)
    check(prefix.read(FIREFOX + r"\nptsplug.dll") == ctx.files["NETSCAPE"], "plug-in copied into " + FIREFOX)
    check(prefix.read(FIREFOX + r"\nptsplug.xpt") == ctx.files["NSXPT"], "type library copied into " + FIREFOX)
    check(shown(events, []), "no message")


# ---- an install that could not replace one file, and the retry ----------

def earlier_install(prefix, ctx, version):
    """An earlier reader (Version given in hex) and a browser's plug-in folder
    with its earlier pair."""
    prefix.regedit([r"[HKEY_LOCAL_MACHINE\Software\Classes\.qvx]", '"Version"=dword:0000%s' % version,
                    r"[HKEY_LOCAL_MACHINE\Software\Mozilla\Mozilla Firefox\2.0 (en-US)\Extensions]",
                    '"Plugins"=' + reg_string(FIREFOX)])
    for path, data in EARLIER.items():
        prefix.put(path, data)


EARLIER = {r"C:\windows\nptsplug.dll": b"earlier plugin", r"C:\windows\nptsplug.xpt": b"earlier typelib",
           r"C:\windows\tsplugin.ocx": b"earlier control", r"C:\windows\ktbreader.exe": b"earlier setup",
           r"C:\windows\tsplugin.exe": b"earlier reader", FIREFOX + r"\nptsplug.dll": b"earlier plugin",
           FIREFOX + r"\nptsplug.xpt": b"earlier typelib"}


def pair(prefix, folder):
    return prefix.read(folder + r"\nptsplug.dll"), prefix.read(folder + r"\nptsplug.xpt")


def complete_install_checks(prefix, ctx):
    """The state after a complete install: every file the one carried, the
    control registered under its main name, no fallback or stray file."""
    for name, resource in INSTALLED.items():
        check(prefix.read("C:\\windows\\" + name) == ctx.files[resource], name + " is the one carried")
    check(prefix.read(r"C:\windows\tsplugin.exe") == ctx.files["STANDALONE"], "the reader installed tsplugin.exe")
    check(pair(prefix, FIREFOX) == (ctx.files["NETSCAPE"], ctx.files["NSXPT"]), "the plug-in folder has the pair")
    check(prefix.names(FIREFOX) == ["nptsplug.dll", "nptsplug.xpt"], "no fallback pair or stray file in " + FIREFOX)
    stray = [n for n in prefix.names(r"C:\windows") if re.fullmatch(r"(?i)tsplugin\d\.ocx|nptsplug1\..*|.*\.tmp", n)]
    check(stray == [], "no fallback control or stray file in the Windows folder: %s" % stray)
    check(prefix.reg_value(r"HKLM\Software\Classes\.qvx", "Version") == ("REG_DWORD", "0x15ed"), "Version 5613")
    check(prefix.reg_value(CONTROL_CLASS) == ("REG_SZ", r"C:\windows\tsplugin.ocx"), "registered server is tsplugin.ocx")


class Immutable:
    """chattr +i on a file while the block runs (as root, Wine writes over
    files that chmod protects)."""

    def __init__(self, path):
        self.path = path

    def __enter__(self):
        made = subprocess.run(["chattr", "+i", self.path], stderr=subprocess.PIPE, text=True)
        if made.returncode != 0:
            raise Skip("cannot make a file immutable here: " + made.stderr.strip())
        return self

    def __exit__(self, *exc):
        subprocess.run(["chattr", "-i", self.path], check=True)


# Each case: the file that cannot be replaced in the first run, and the
# lines of the message that run ends with.
WIN = "C:\\windows\\"
# The first run's exit code; the retry ends with "up-to-date" (the first
# run registered Version 5613) unless it has to start the reader again.
RETRY_CASES = {
    "plugin": dict(blocked=WIN + "nptsplug.dll", report=[WIN + "nptsplug.dll (access denied)"], code=2),
    "typelib": dict(blocked=WIN + "nptsplug.xpt", report=[WIN + "nptsplug.xpt (access denied)"], code=2),
    "control": dict(blocked=WIN + "tsplugin.ocx", report=[WIN + "tsplugin.ocx (access denied)"], code=4),
    "reader": dict(blocked=WIN + "ktbreader.exe", report=[WIN + "ktbreader.exe (access denied)"], code=8,
                   reader_again=True),
    "browser_plugin": dict(blocked=FIREFOX + r"\nptsplug.dll", report=[FIREFOX + r"\nptsplug.dll (access denied)"],
                           code=2),
    "browser_typelib": dict(blocked=FIREFOX + r"\nptsplug.xpt", report=[FIREFOX + r"\nptsplug.xpt (access denied)"],
                            code=2),
}


def retry(prefix, ctx, case):
    """An earlier reader (Version 5612) with one file that cannot be
    replaced: the run keeps it, keeps each plug-in pair whole and says which
    file failed. With the cause gone, the next run completes the install;
    the one after that finds it up to date."""
    earlier_install(prefix, ctx, "15ec")
    blocked = case["blocked"]
    new_pair = (ctx.files["NETSCAPE"], ctx.files["NSXPT"])
    old_pair = (b"earlier plugin", b"earlier typelib")
    with Immutable(prefix.host(blocked)):
        events = run_installer(prefix, ctx, code=case["code"])
    check(prefix.read(blocked) == EARLIER[blocked], blocked + " kept")
    check(shown(events, [(CAPTION, not_written(case["report"]))] if case["report"] else []),
          "the message names the file: %s" % case["report"])
    for folder in (r"C:\windows", FIREFOX):
        check(pair(prefix, folder) in (new_pair, old_pair), "the pair in %s is whole" % folder)
        check(not [n for n in prefix.names(folder) if n.lower().endswith(".tmp")], "no temporary file in " + folder)
    if blocked.startswith(WIN + "nptsplug"):
        check(pair(prefix, FIREFOX) == old_pair, "the earlier pair is not spread to the browser")
    if blocked == WIN + "ktbreader.exe":
        check(prefix.read(WIN + "tsplugin.exe") == EARLIER[WIN + "tsplugin.exe"], "the installed reader kept")
        check([p for p in processes(events) if p[0] == READER] == [], "the earlier reader is not started")
    check(prefix.reg_value(r"HKLM\Software\Classes\.qvx", "Version") == ("REG_DWORD", "0x15ed"),
          "the control registered itself (Version 5613)")

    events = run_installer(prefix, ctx)
    check(shown(events, [] if case.get("reader_again") else [(CAPTION, M2)]),
          "the retry completes the install, then says nothing or that the reader was up to date")
    complete_install_checks(prefix, ctx)

    events = run_installer(prefix, ctx)
    check(shown(events, [(CAPTION, M2)]), "the run after that finds it up to date: only M2")
    check(processes(events) == [], "nothing started")


# ---- plug-in folder values: one row each ----------------------------------

# Each row: the value below a Mozilla "Extensions" key (and more registry
# lines, link keys, folders and files to make first, the installer's current
# folder), then what must follow: the messages, the folder that gets the
# pair, folders that hold only the names given, paths that must not appear;
# files made first must stay as they were.
PLUGINS_FOLDER = r"C:\Program Files\Firefox\plugins"
PLUGIN_FOLDER_ROWS = {
    # A folder that no longer exists (a removed browser): passed over silently.
    "missing": dict(
        registry=['"Plugins"=' + reg_string(r"C:\gone\plugins")], messages=[], absent=[r"C:\gone"]),
    # Folders that cannot take the pair: named in the closing message, never "in use".
    "a_file": dict(
        registry=['"Plugins"=' + reg_string(r"C:\notafolder")], files={r"C:\notafolder": b"a file"},
        messages=[(CAPTION, incomplete(folders=[r"C:\notafolder (not a folder)"]))]),
    "unreachable_network_path": dict(
        registry=['"Plugins"=' + reg_string(r"\\nohost\share\plugins")],
        messages=[(CAPTION, incomplete(folders=[r"\\nohost\share\plugins (the network location cannot be reached)"]))]),
    # A name outside the system's code page (1252) is used as it is.
    "outside_the_code_page": dict(
        registry=['"Plugins"=' + reg_string("C:\\Program Files\\\u0411\u0440\u0430\u0443\u0437\u0435\u0440\\plugins")],
        folders=["C:\\Program Files\\\u0411\u0440\u0430\u0443\u0437\u0435\u0440\\plugins"],
        pair="C:\\Program Files\\\u0411\u0440\u0430\u0443\u0437\u0435\u0440\\plugins", messages=[]),
    "relative": dict(
        registry=['"Plugins"="rel"'], folders=[r"C:\cwd\rel"], cwd=r"C:\cwd",
        messages=[(CAPTION, incomplete(folders=["rel (not a full path)"]))],
        contents={r"C:\cwd": ["rel"], r"C:\cwd\rel": []}),
    "too_long": dict(
        registry=['"Plugins"=' + reg_string("C:\\" + "p" * 150 + "\\" + "q" * 150)],
        folders=["C:\\" + "p" * 150 + "\\" + "q" * 150],
        messages=[(CAPTION, incomplete(folders=["C:\\" + "p" * 150 + "\\" + "q" * 105 + " (the path is too long)"]))]),
    # Values that name no folder: passed over silently.
    "empty": dict(registry=['"Plugins"=""'], messages=[]),
    "number": dict(registry=['"Plugins"=dword:00000005'], folders=[r"C:\cwd"], cwd=r"C:\cwd", messages=[],
                   contents={r"C:\cwd": []}),
    "windows_folder": dict(registry=['"Plugins"=' + reg_string("C:\\windows\\")], messages=[]),
    # Values written as people write paths: the folder gets the pair.
    "expand_sz": dict(
        root="HKEY_CURRENT_USER", registry=['"Plugins"=' + expand_sz(r"%ProgramFiles%\Firefox\plugins")],
        folders=[PLUGINS_FOLDER], pair=PLUGINS_FOLDER, messages=[]),
    "variable_in_plain_string": dict(
        registry=['"Plugins"=' + reg_string(r"%ProgramFiles%\Firefox\plugins")],
        folders=[PLUGINS_FOLDER], pair=PLUGINS_FOLDER, messages=[]),
    "quoted": dict(
        registry=['"Plugins"=' + reg_string('"%s"' % PLUGINS_FOLDER)], folders=[PLUGINS_FOLDER],
        pair=PLUGINS_FOLDER, messages=[]),
    "trailing_blanks": dict(
        registry=['"Plugins"=' + reg_string(PLUGINS_FOLDER + "   ")], folders=[PLUGINS_FOLDER],
        pair=PLUGINS_FOLDER, messages=[]),
    "forward_slashes": dict(
        registry=['"Plugins"=' + reg_string(PLUGINS_FOLDER.replace("\\", "/"))], folders=[PLUGINS_FOLDER],
        pair=PLUGINS_FOLDER, messages=[]),
    "over_300_characters": dict(
        registry=['"Plugins"=' + reg_string('"%s"' % PLUGINS_FOLDER + " " * 300)], folders=[PLUGINS_FOLDER],
        pair=PLUGINS_FOLDER, messages=[]),
    # A folder that is a loop of symbolic links: the cause in words.
    "link_loop": dict(
        registry=['"Plugins"=' + reg_string(r"C:\loop1")], symlinks={r"C:\loop1": "loop2", r"C:\loop2": "loop1"},
        messages=[(CAPTION, incomplete(folders=[r"C:\loop1 (the path leads round a loop of links)"]))]),
    # "\\?\C:\..." names the folder it prefixes; a device path names none.
    "long_prefix": dict(
        registry=['"Plugins"=' + reg_string(r"\\?\C:\qpath")], folders=[r"C:\qpath"], pair=r"C:\qpath", messages=[]),
    "device_path": dict(
        registry=['"Plugins"=' + reg_string(r"\\.\C:\devpath")], folders=[r"C:\devpath"],
        messages=[(CAPTION, incomplete(folders=[r"\\.\C:\devpath (a device path, not a folder)"]))],
        contents={r"C:\devpath": []}),
    # The walk goes to any depth, bounded by the keys it visits (the pair
    # four levels down); a value longer than the installer reads is named by
    # its key and value; "\\?\UNC\server\share" is a network path.
    "depth_length_unc": dict(
        registry=['"Plugins"=' + reg_string("C:\\" + "p" * 1209)], folders=[PLUGINS_FOLDER], pair=PLUGINS_FOLDER,
        more=[r"[HKEY_LOCAL_MACHINE\Software\Mozilla\A\B\C\Extensions]", '"Plugins"=' + reg_string(PLUGINS_FOLDER),
              r"[HKEY_LOCAL_MACHINE\Software\Mozilla\UNC Browser\Extensions]",
              '"Plugins"=' + reg_string(r"\\?\UNC\nohost\share\plugins")],
        messages=[(CAPTION, incomplete(folders=[
            r"HKEY_LOCAL_MACHINE\SOFTWARE\Mozilla\Mozilla Firefox\2.0\Extensions\Plugins (the path is too long)",
            r"\\?\UNC\nohost\share\plugins (the network location cannot be reached)"]))]),
    "link_cycle": dict(
        registry=['"Plugins"=' + reg_string(PLUGINS_FOLDER)], folders=[PLUGINS_FOLDER, r"C:\elsewhere"],
        pair=PLUGINS_FOLDER, messages=[], contents={r"C:\elsewhere": []},
        more=[r"[HKEY_LOCAL_MACHINE\Software\Elsewhere\Extensions]",
              '"Plugins"=' + reg_string(r"C:\elsewhere")],
        links=[r"Software\Mozilla\Loop1", r"\Registry\Machine\Software\Mozilla",
               r"Software\Mozilla\Loop2", r"\Registry\Machine\Software\Mozilla",
               r"Software\Mozilla\Linked", r"\Registry\Machine\Software\Elsewhere"]),
}


def plugin_folder(prefix, ctx, row):
    root = row.get("root", "HKEY_LOCAL_MACHINE")
    for folder in row.get("folders", []):
        os.makedirs(prefix.host(folder), exist_ok=True)
    for path, data in row.get("files", {}).items():
        prefix.put(path, data)
    for path, target in row.get("symlinks", {}).items():
        os.symlink(target, prefix.host(path))
    prefix.regedit([r"[%s\Software\Mozilla\Mozilla Firefox\2.0\Extensions]" % root, *row["registry"],
                    *row.get("more", [])])
    if row.get("links"):
        check(wine(prefix.path, ctx.helper("reglink"), *row["links"]) == 0, "registry links made")
    cwd = prefix.host(row["cwd"]) if row.get("cwd") else None
    windows_before = prefix.names(r"C:\windows")
    events = run_installer(prefix, ctx, cwd=cwd, timeout=120, code=EXIT_PLUGIN if row["messages"] else 0)

    full_install_checks(prefix, ctx, events)
    check(shown(events, row["messages"]), "messages: %s" % [m[1].split("\n")[0] for m in row["messages"]])
    if row.get("pair"):
        folder = row["pair"]
        check(prefix.read(folder + r"\nptsplug.dll") == ctx.files["NETSCAPE"], "plug-in copied into " + folder)
        check(prefix.read(folder + r"\nptsplug.xpt") == ctx.files["NSXPT"], "type library copied into " + folder)
    new_in_windows = set(prefix.names(r"C:\windows")) - set(windows_before)
    check(new_in_windows <= {"nptsplug.dll", "nptsplug.xpt", "tsplugin.ocx", "ktbreader.exe", "tsplugin.exe"},
          "no fallback pair or stray file in the Windows folder: %s" % sorted(new_in_windows))
    for folder, names in row.get("contents", {}).items():
        check(prefix.names(folder) == names, "nothing written into " + folder)
    for path in row.get("absent", []):
        check(not os.path.exists(prefix.host(path)), path + " not created")
    for path, data in row.get("files", {}).items():
        check(prefix.read(path) == data, path + " left as it was")


# ---- code pages, key names, newer readers, reports, leftovers ------------

def use_locale(prefix, locale):
    """Runs every Wine process of the prefix in the locale (ja_JP: ANSI code
    page 932, zh_CN: 936), compiled with localedef into a folder of the
    work directory when the system has not got it."""
    name = locale + ".UTF-8"
    env = {"LANG": name, "LC_ALL": name}
    have = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE, text=True).stdout.split()
    if name.lower().replace("-", "") not in [n.lower().replace("-", "") for n in have]:
        locales = os.path.join(prefix.work, "locales")
        os.makedirs(locales, exist_ok=True)
        target = os.path.join(locales, name)
        if not os.path.exists(os.path.join(target, "LC_CTYPE")):
            building = tempfile.mkdtemp(dir=locales)  # scenarios may build it at the same time
            made = subprocess.run(["localedef", "-i", locale, "-f", "UTF-8", os.path.join(building, name)],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            check(os.path.exists(os.path.join(building, name, "LC_CTYPE")),
                  "locale %s made with localedef (the locales package): %s" % (name, made.stdout.strip()[-300:]))
            try:
                os.rename(os.path.join(building, name), target)
            except OSError:
                check(os.path.exists(os.path.join(target, "LC_CTYPE")), "locale %s made by another scenario" % name)
            shutil.rmtree(building, ignore_errors=True)
        env["LOCPATH"] = locales
    PREFIX_ENV[prefix.path] = env


# Each case: the locale, and plug-in folders whose names hold a character
# with a second byte of 0x5C ('\') or 0x7C ('|') in its code page.
# Folders that a code page's best fit maps to a look-alike, which exists too.
CODEPAGE_CASES = {
    "932": ("ja_JP", ["C:\\Program Files\\\u30d6\u30e9\u30a6\u30b6\u6a5f\u80fd",  # ends in 0x94 0x5C
                      "C:\\Program Files\\\u30dd\u30fc\u30bf\u30d6\u30eb\\plugins"]),  # 0x83 0x7C
    "936": ("zh_CN", ["C:\\Program Files\\\u4e57",  # 0x81 0x5C
                      "C:\\Program Files\\\u5104\\plugins"]),  # 0x83 0x7C
    # The yen sign is 932's backslash byte: its best fit would split the name.
    "932_yen": ("ja_JP", ["C:\\Program Files\\A\u00a5B\\plugins"], ["C:\\Program Files\\A\\B\\plugins"]),
    "1252": ("en_US", ["C:\\users\\\u0141ukasz\\Przegl\u0105darka\\plugins",
                       "C:\\Program Files\\\uff26\uff49\uff52\uff45\uff46\uff4f\uff58\\plugins"],
             ["C:\\users\\Lukasz\\Przegladarka\\plugins", "C:\\Program Files\\Firefox\\plugins"]),
    "1251": ("ru_RU", ["C:\\Program Files\\\u0411\u0440\u0430\u0443\u0437\u0435\u0440\\plugins",
                       "C:\\users\\\u0141ukasz\\plugins"], ["C:\\users\\Lukasz\\plugins"]),
}


def codepage(prefix, ctx, case):
    """Plug-in folders whose names hold characters that the locale's ANSI
    code page lacks, or whose bytes there include '\\' or '|', get the pair
    themselves: not their parent, not a look-alike folder, no refusal."""
    locale, folders, *rest = CODEPAGE_CASES[case]
    lookalikes = rest[0] if rest else []
    use_locale(prefix, locale)
    lines = []
    for folder in lookalikes:
        os.makedirs(prefix.host(folder))
    for i, folder in enumerate(folders):
        os.makedirs(prefix.host(folder))
        lines += [r"[HKEY_LOCAL_MACHINE\Software\Mozilla\Browser %d\2.0\Extensions]" % i,
                  '"Plugins"=' + reg_string(folder)]
    prefix.regedit(lines)
    events = run_installer(prefix, ctx)
    full_install_checks(prefix, ctx, events)
    check(shown(events, []), "no message")
    for folder in folders:
        check(pair(prefix, folder) == (ctx.files["NETSCAPE"], ctx.files["NSXPT"]), "the pair in " + folder)
        check(prefix.names(folder) == ["nptsplug.dll", "nptsplug.xpt"], "nothing else in " + folder)
    beside = [n for n in prefix.names(r"C:\Program Files") if "nptsplug" in n.lower()]
    check(beside == [], "nothing written beside the folders: %s" % beside)
    for folder in lookalikes:
        check(prefix.names(folder) == [], "nothing in the look-alike " + folder)


def key_case(prefix, ctx):
    """Key names in other cases are found, as Windows matches them."""
    folders = {r"C:\Program Files\ff36": r"Mozilla\Mozilla Firefox 3.6\extensions",
               r"C:\Program Files\ff": r"Mozilla\Mozilla Firefox\3.6\EXTENSIONS",
               r"C:\Program Files\ns": r"Netscape\Netscape 7\7.1\main"}
    lines = []
    for folder, key in folders.items():
        os.makedirs(prefix.host(folder))
        value = "Plugins Directory" if key.startswith("Netscape") else "Plugins"
        lines += [r"[HKEY_LOCAL_MACHINE\Software\%s]" % key, '"%s"=%s' % (value, reg_string(folder))]
    prefix.regedit(lines)
    events = run_installer(prefix, ctx)
    full_install_checks(prefix, ctx, events)
    check(shown(events, []), "no message")
    for folder in folders:
        check(pair(prefix, folder) == (ctx.files["NETSCAPE"], ctx.files["NSXPT"]), "the pair in " + folder)


def newer_reader(prefix, ctx):
    """Version 6000 with other files than the ones carried: left alone, only
    M2; nothing written, started or registered; Version stays 6000."""
    earlier_install(prefix, ctx, "1770")
    events = run_installer(prefix, ctx)
    check(shown(events, [(CAPTION, M2)]), "only M2")
    check(processes(events) == [], "nothing started")
    for path, data in EARLIER.items():
        check(prefix.read(path) == data, path + " left as it was")
    check(prefix.reg_value(r"HKLM\Software\Classes\.qvx", "Version") == ("REG_DWORD", "0x1770"), "Version 6000 kept")


def up_to_date_state(prefix, ctx, more_registry=()):
    prefix.regedit([r"[HKEY_LOCAL_MACHINE\Software\Classes\.qvx]", '"Version"=dword:000015ed',
                    r"[HKEY_LOCAL_MACHINE\Software\Mozilla\Mozilla Firefox\2.0\Extensions]",
                    '"Plugins"=' + reg_string(FIREFOX), *more_registry])
    for name, resource in INSTALLED.items():
        prefix.put("C:\\windows\\" + name, ctx.files[resource])
    prefix.put(r"C:\windows\tsplugin.exe", b"installed reader")
    prefix.put(FIREFOX + r"\nptsplug.dll", ctx.files["NETSCAPE"])
    prefix.put(FIREFOX + r"\nptsplug.xpt", ctx.files["NSXPT"])


def reported_again(prefix, ctx):
    """Plug-in folders named in a run's report are named again by the next
    run, never followed by "up-to-date"."""
    bad = r"C:\Program Files\a|b\plugins"
    prefix.put(r"C:\notafolder", b"a file")
    up_to_date_state(prefix, ctx, [r"[HKEY_LOCAL_MACHINE\Software\Mozilla\Browser A\Extensions]",
                                   '"Plugins"=' + reg_string(r"C:\notafolder"),
                                   r"[HKEY_LOCAL_MACHINE\Software\Mozilla\Browser B\Extensions]",
                                   '"Plugins"=' + reg_string(bad)])
    report = incomplete(folders=[r"C:\notafolder (not a folder)", bad + " (a character in it cannot be used)"])
    for run in (1, 2):
        events = run_installer(prefix, ctx, code=EXIT_PLUGIN)
        check(shown(events, [(CAPTION, report)]), "run %d: the folders reported, no up-to-date" % run)
        check(pair(prefix, FIREFOX) == (ctx.files["NETSCAPE"], ctx.files["NSXPT"]), "the usable folder keeps the pair")


# The temporary names a killed run leaves (new file, earlier type library kept aside).
LEFTOVERS = ["~riNp.tmp", "~riNx.tmp", "~riOx.tmp", "~riNc.tmp", "~riNr.tmp"]


def leftovers(prefix, ctx):
    """Temporary files of a killed run, in the Windows folder and a plug-in
    folder, are removed by the next run even when it finds the reader up to
    date; other files are not touched."""
    up_to_date_state(prefix, ctx)
    for name in LEFTOVERS:
        prefix.put("C:\\windows\\" + name, b"left by a killed run")
    for name in ["~riNq.tmp", "~riOy.tmp", "~riNp.tmp"]:
        prefix.put(FIREFOX + "\\" + name, b"left by a killed run")
    prefix.put(r"C:\windows\other.tmp", b"not ours")
    events = run_installer(prefix, ctx)
    check(shown(events, [(CAPTION, M2)]), "only M2")
    left = [n for n in prefix.names(r"C:\windows") if n.startswith("~ri")] + \
        [n for n in prefix.names(FIREFOX) if n.startswith("~ri")]
    check(left == [], "no leftover of the killed run: %s" % left)
    check(prefix.read(r"C:\windows\other.tmp") == b"not ours", "another program's file kept")


def windir_file(prefix, ctx):
    """A Windows folder that is a file: the message says so."""
    prefix.put(r"C:\afile", b"a file")
    events = run_installer(prefix, ctx, windir=r"C:\afile", code=EXIT_PLUGIN | EXIT_CONTROL | EXIT_READER)
    check(processes(events) == [], "nothing registered or started")
    check(shown(events, [(CAPTION, not_written([r"C:\afile\%s (its folder is a file, not a folder)" % name for name in
                                               ("nptsplug.dll", "nptsplug.xpt", "tsplugin.ocx", "ktbreader.exe")],
                                              kept=False))]),
          "one message says that the folder is a file")
    check(prefix.read(r"C:\afile") == b"a file", r"C:\afile left as it was")


# ---- the reader, the control, the exit code and /S -------------------------

def tmpfs(prefix, windows_path, size):
    """Mounts a tmpfs of size at C:\\... of the prefix (Skip without the rights)."""
    path = prefix.host(windows_path)
    os.makedirs(path)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", path],
                             stderr=subprocess.PIPE, text=True)
    if mounted.returncode != 0:
        raise Skip("cannot mount a tmpfs here: " + mounted.stderr.strip())
    return path


def leave_free(folder, pages):
    """Fills the file system of folder until only pages (of 4 KiB) are free."""
    gap = os.path.join(folder, "gap")
    with open(gap, "wb") as f:
        f.write(b"\0" * 4096 * pages)
    filler = os.open(os.path.join(folder, "filler"), os.O_WRONLY | os.O_CREAT)
    try:
        while os.write(filler, b"\0" * 4096) > 0:
            pass
    except OSError:
        pass
    finally:
        os.close(filler)
    os.remove(gap)


def reader_disk_full(prefix, ctx):
    """An upgrade on a nearly full disk: room for every file the installer
    writes, not for the reader's own copy of itself. The earlier reader
    stays; this run and the next one say that tsplugin.exe could not be
    installed (and, truly, that the earlier one was kept)."""
    full = tmpfs(prefix, r"C:\full", "256k")
    try:
        prefix.put(r"C:\full\tsplugin.exe", b"earlier reader")
        leave_free(full, sum(-(-len(ctx.files[r]) // 4096) for r in ("NETSCAPE", "NSXPT", "IEINST", "STANDALONE")))
        prefix.regedit([r"[HKEY_LOCAL_MACHINE\Software\Classes\.qvx]", '"Version"=dword:000015ec'])
        report = not_written([r"C:\full\tsplugin.exe (the reader could not install itself)"])
        for run in (1, 2):
            events = run_installer(prefix, ctx, windir=r"C:\full", code=EXIT_READER)
            check(shown(events, [(CAPTION, report)]), "run %d: the message names tsplugin.exe" % run)
            check(prefix.read(r"C:\full\tsplugin.exe") == b"earlier reader", "run %d: the earlier reader kept" % run)
            check([p for p in processes(events) if p[0] == r"C:\full\ktbreader.exe"] != [],
                  "run %d: the reader was started" % run)
            check(prefix.names(r"C:\full") == ["filler", "nptsplug.dll", "nptsplug.xpt", "tsplugin.exe", "tsplugin.ocx"],
                  "run %d: no temporary file, no ktbreader.exe to take for installed: %s" % (run, prefix.names(r"C:\full")))
    finally:
        wait_server(prefix.path)
        subprocess.run(["umount", full], check=False)


def reader_name_is_a_folder(prefix, ctx):
    """A folder called tsplugin.exe: every run names it instead of starting
    the reader again in silence."""
    os.makedirs(prefix.host(r"C:\windows\tsplugin.exe"))
    report = not_written([r"C:\windows\tsplugin.exe (a folder of this name is in the way)"], kept=False)
    for run in (1, 2):
        events = run_installer(prefix, ctx, code=EXIT_READER)
        check(shown(events, [(CAPTION, report)]), "run %d: the message names the folder" % run)
        check(os.path.isdir(prefix.host(r"C:\windows\tsplugin.exe")), "run %d: the folder left as it was" % run)


def control_replaced(prefix, ctx):
    """An upgrade replaces tsplugin.ocx in one move, never deleting it first;
    a fallback name left by an earlier run goes after the new control is in
    place."""
    earlier_install(prefix, ctx, "15ec")
    prefix.put(r"C:\windows\tsplugin3.ocx", b"earlier fallback")
    events = run_installer(prefix, ctx)
    check(shown(events, []), "no message")
    complete_install_checks(prefix, ctx)
    control = r"C:\windows\tsplugin.ocx"
    deleted = [e[1].lower() for e in events if e[0] == "delete"]
    check(control.lower() not in deleted, "tsplugin.ocx never deleted")
    into = [i for i, e in enumerate(events) if e[0] == "move" and e[2].lower() == control.lower()]
    check(len(into) == 1 and events[into[0]][3] & 1, "one replacing move into tsplugin.ocx")
    fallback = [i for i, e in enumerate(events) if e == ("delete", r"C:\windows\tsplugin3.ocx")]
    check(fallback and fallback[0] > into[0], "the fallback name deleted after the move")
    reader = r"C:\windows\tsplugin.exe"
    check(reader.lower() not in deleted, "the installed reader never deleted")


def control_missing(prefix, ctx):
    """Version 5613 with tsplugin.ocx missing and the reader installed: the
    control is written and registered, then "already up-to-date"."""
    up_to_date_state(prefix, ctx)
    os.remove(prefix.host(r"C:\windows\tsplugin.ocx"))
    events = run_installer(prefix, ctx)
    check(prefix.read(r"C:\windows\tsplugin.ocx") == ctx.files["IEINST"], "tsplugin.ocx written")
    check(processes(events) == [(REGSVR32, r'regsvr32.exe /s "C:\windows\tsplugin.ocx"', False)],
          "the control registered, the reader not started")
    check(shown(events, [(CAPTION, M2)]), "then M2")


def user_temp(prefix):
    """The Linux path of the user's temporary folder in the prefix."""
    found = glob.glob(os.path.join(prefix.path, "drive_c", "users", "*", "AppData", "Local", "Temp")) or \
        glob.glob(os.path.join(prefix.path, "drive_c", "users", "*", "Temp"))
    check(len(found) == 1, "one temporary folder in the prefix: %s" % found)
    return found[0]


def silent(prefix, ctx):
    """/S: no message box, the exit code of the same run with them, and the
    messages and exit code in readerinstaller.log in the user's temporary
    folder, a new log each run."""
    up_to_date_state(prefix, ctx)
    events = run_installer(prefix, ctx, args=["/S"])
    check(shown(events, []), "up to date, silent: no message box")
    log = os.path.join(user_temp(prefix), "readerinstaller.log")
    with open(log, "rb") as f:
        text = f.read()
    check(text == (CAPTION + "\r\n" + M2 + "\r\n\r\nExit code 0\r\n").encode(), "the log: M2, exit code 0: %r" % text)
    events = run_installer(prefix, ctx, windir=r"C:\nowhere", args=["/s"], code=EXIT_PLUGIN | EXIT_CONTROL | EXIT_READER)
    check(shown(events, []), "failing, silent: no message box")
    report = not_written([r"C:\nowhere\%s (the folder does not exist)" % name for name in
                          ("nptsplug.dll", "nptsplug.xpt", "tsplugin.ocx", "ktbreader.exe")], kept=False)
    with open(log, "rb") as f:
        text = f.read()
    expected = CAPTION + "\n" + report + "\n\nExit code 14\n"
    check(text == expected.replace("\n", "\r\n").encode(), "the log: the report, exit code 14: %r" % text)


SCENARIOS = {f.__name__: f for f in (fresh_install, up_to_date, plugin_folder_hklm, files_in_use, loaded_dlls,
                                     disk_full, windir_missing, already_running, three_at_once, planted_dll,
                                     many_decoys, key_case, newer_reader, reported_again, leftovers, windir_file,
                                     reader_disk_full, reader_name_is_a_folder, control_replaced, control_missing,
                                     silent)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["template", "scenario", "list"])
    parser.add_argument("name", nargs="?")
    parser.add_argument("--work")
    parser.add_argument("--exe")
    parser.add_argument("--payload")
    parser.add_argument("--helpers")
    a = parser.parse_args()
    if a.command == "list":  # the scenario names, for CMake
        print(";".join([*SCENARIOS, *("plugin_folder." + row for row in PLUGIN_FOLDER_ROWS),
                        *("retry." + case for case in RETRY_CASES),
                        *("codepage." + case for case in CODEPAGE_CASES)]))
        return 0
    try:
        if a.command == "template":
            make_template(a.work)
        else:
            prefix = Prefix(a.work, a.name)
            ctx = Context(a)
            if a.name.startswith("plugin_folder."):
                plugin_folder(prefix, ctx, PLUGIN_FOLDER_ROWS[a.name.split(".", 1)[1]])
            elif a.name.startswith("codepage."):
                codepage(prefix, ctx, a.name.split(".", 1)[1])
            elif a.name.startswith("retry."):
                retry(prefix, ctx, RETRY_CASES[a.name.split(".", 1)[1]])
            else:
                SCENARIOS[a.name](prefix, ctx)
            shutil.rmtree(prefix.path, ignore_errors=True)
    except Skip as e:
        print("SKIPPED:", e)
        return SKIP
    except Failure as e:
        print("FAILED:", e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
