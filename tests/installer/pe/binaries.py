#!/usr/bin/env python3
"""Reads the built Windows files back and checks what they declare.

  binaries.py installer EXE PAYLOAD_LIST ARCH
      readerinstaller.exe: machine, GUI subsystem, manifest (administrator
      rights, supported systems), version resource (marked when it carries
      stand-ins), icon, and the four SSM resources byte for byte.
  binaries.py standins PAYLOAD_DIR ARCH
      the stand-in components: the control's and the plug-in's exports and
      version resources (the plug-in's MIME type), and the type library
      decoded into its interface and members.
  binaries.py install-rule INSTALL_SCRIPT PAYLOAD_LIST WORK INSTALL_STANDINS
      the installer's install rules install readerinstaller.exe only when it
      carries no stand-in, or when INSTALL_STANDINS is ON.
"""
import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

RT_ICON_GROUP, RT_VERSION, RT_MANIFEST = 14, 16, 24
VS_FF_SPECIALBUILD = 0x20


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok:", what)


# ---- PE files ---------------------------------------------------------------

class PE:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        check(d[:2] == b"MZ", os.path.basename(path) + " is an MZ file")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        check(d[pe:pe + 4] == b"PE\0\0", os.path.basename(path) + " has a PE header")
        self.machine, sections, _, _, _, optional_size, self.characteristics = struct.unpack_from("<HHIIIHH", d, pe + 4)
        opt = pe + 24
        magic = struct.unpack_from("<H", d, opt)[0]
        self.pe32plus = magic == 0x20B
        self.subsystem = struct.unpack_from("<H", d, opt + 68)[0]
        directories = opt + (112 if self.pe32plus else 96)
        self.dirs = [struct.unpack_from("<II", d, directories + 8 * i) for i in range(16)]
        self.sections = []
        table = opt + optional_size
        for i in range(sections):
            name, vsize, va, rawsize, raw = struct.unpack_from("<8sIIII", d, table + 40 * i)
            self.sections.append((va, max(vsize, rawsize), raw))

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise Failure("address %#x outside every section" % rva)

    def cstring(self, rva):
        o = self.offset(rva)
        return self.data[o:self.data.index(b"\0", o)].decode("ascii")

    def exports(self):
        rva, size = self.dirs[0]
        if not size:
            return []
        o = self.offset(rva)
        count, names = struct.unpack_from("<I", self.data, o + 24)[0], struct.unpack_from("<I", self.data, o + 32)[0]
        return [self.cstring(struct.unpack_from("<I", self.data, self.offset(names) + 4 * i)[0]) for i in range(count)]

    def imports(self):
        """The names of the DLLs the file imports from, upper case."""
        rva, size = self.dirs[1]
        names = []
        o = self.offset(rva) if size else None
        while o is not None and struct.unpack_from("<I", self.data, o + 12)[0]:
            names.append(self.cstring(struct.unpack_from("<I", self.data, o + 12)[0]).upper())
            o += 20
        return names

    def resources(self):
        """{(type, name): bytes} of the first language of each resource;
        names are numbers or upper-case strings."""
        rva, size = self.dirs[2]
        if not size:
            return {}
        base = self.offset(rva)
        d = self.data

        def entries(at):
            named, ids = struct.unpack_from("<HH", d, base + at + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", d, base + at + 16 + 8 * i)
                if name & 0x80000000:
                    n = struct.unpack_from("<H", d, base + (name & 0x7FFFFFFF))[0]
                    start = base + (name & 0x7FFFFFFF) + 2
                    name = d[start:start + 2 * n].decode("utf-16-le").upper()
                yield name, target

        out = {}
        for rtype, t in entries(0):
            for rname, n in entries(t & 0x7FFFFFFF):
                _, leaf = next(entries(n & 0x7FFFFFFF))
                data_rva, data_size = struct.unpack_from("<II", d, base + leaf)
                o = self.offset(data_rva)
                out[(rtype, rname)] = d[o:o + data_size]
        return out


def version_info(data):
    """(fixed file info as a dict, {string name: value}) of an RT_VERSION resource."""
    def block(at):
        length, value_length, kind = struct.unpack_from("<HHH", data, at)
        end = data.index(b"\0\0", at + 6)
        while (end - at - 6) % 2:
            end = data.index(b"\0\0", end + 1)
        key = data[at + 6:end].decode("utf-16-le")
        p = (end + 2 + 3) & ~3
        size = value_length * 2 if kind == 1 else value_length
        value = data[p:p + size]
        children, c = [], (p + size + 3) & ~3
        while c < at + length:
            child = block(c)
            children.append(child)
            c = (c + child[3] + 3) & ~3
        return key, value, children, length

    key, value, children, _ = block(0)
    check(key == "VS_VERSION_INFO", "version resource is a VS_VERSION_INFO")
    fields = struct.unpack_from("<13I", value)
    check(fields[0] == 0xFEEF04BD, "fixed file info has its signature")
    fixed = dict(file_version=(fields[2] >> 16, fields[2] & 0xFFFF, fields[3] >> 16, fields[3] & 0xFFFF),
                 product_version=(fields[4] >> 16, fields[4] & 0xFFFF, fields[5] >> 16, fields[5] & 0xFFFF),
                 flags=fields[7] & fields[6], file_type=fields[9])
    strings = {}
    for child in children:
        if child[0] == "StringFileInfo":
            for table in child[2]:
                for k, v, _, _ in table[2]:
                    strings[k] = v.decode("utf-16-le").rstrip("\0")
    return fixed, strings


# ---- the installer ----------------------------------------------------------

SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
}
MACHINES = {"x86_64": 0x8664, "i686": 0x14C}


def read_payload_list(path):
    with open(path) as f:
        return dict(line.strip().split("=", 1) for line in f if "=" in line)


def carries_standins(payload_list):
    """A component built here lies in the build's own payload folder."""
    here = os.path.join(os.path.dirname(os.path.abspath(payload_list)), "payload")
    return any(os.path.dirname(os.path.abspath(p)) == here for p in read_payload_list(payload_list).values())


KNOWN_DLLS = {"KERNEL32.DLL", "USER32.DLL", "ADVAPI32.DLL", "MSVCRT.DLL"}


def check_installer(exe, payload_list, arch):
    pe = PE(exe)
    check(pe.machine == MACHINES[arch], "machine is " + arch)
    check(pe.subsystem == 2, "a GUI-subsystem program")
    # Imports are loaded before the program can restrict the DLL search path:
    # only libraries that Windows always takes from the system folder.
    check(set(pe.imports()) <= KNOWN_DLLS, "imports only known system libraries: %s" % pe.imports())
    res = pe.resources()

    manifest = res.get((RT_MANIFEST, 1))
    check(manifest is not None, "manifest resource 1 present")
    ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
          "c": "urn:schemas-microsoft-com:compatibility.v1"}
    root = ET.fromstring(manifest)
    level = root.find("v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", ns)
    check(level is not None and level.get("level") == "requireAdministrator" and level.get("uiAccess") == "false",
          "manifest asks for administrator rights")
    systems = {e.get("Id") for e in root.findall("c:compatibility/c:application/c:supportedOS", ns)}
    check(systems == SUPPORTED_OS, "manifest names Vista, 7, 8, 8.1 and 10/11 as supported systems")
    identity = root.find("v1:assemblyIdentity", ns)
    check(identity is not None and identity.get("processorArchitecture") == {"x86_64": "amd64", "i686": "x86"}[arch],
          "manifest names the processor architecture")

    check((RT_VERSION, 1) in res, "version resource present")
    fixed, strings = version_info(res[(RT_VERSION, 1)])
    check(strings.get("FileDescription") == "KTB Reader Installer", "file description")
    check(strings.get("OriginalFilename") == "readerinstaller.exe", "original file name")
    check(strings.get("ProductName") == "QVX Reader" and strings.get("ProductVersion") == "5.6.0.13",
          "product: QVX Reader 5.6.0.13")
    check(fixed["product_version"] == (5, 6, 0, 13), "fixed product version 5.6.0.13")
    check(strings.get("FileVersion") == ".".join(map(str, fixed["file_version"])),
          "file version text matches the fixed file version %s" % (fixed["file_version"],))
    check(fixed["file_version"] != (0, 0, 0, 0), "file version set")
    standins = carries_standins(payload_list)
    check(bool(fixed["flags"] & VS_FF_SPECIALBUILD) == standins and ("SpecialBuild" in strings) == standins,
          "marked as a special build exactly when it carries stand-ins (%s)" % standins)

    check((RT_ICON_GROUP, "KTB_ICON") in res, "group icon KTB_ICON present")
    for resource, path in read_payload_list(payload_list).items():
        with open(path, "rb") as f:
            check(res.get(("SSM", resource)) == f.read(), "SSM resource %s holds %s" % (resource, os.path.basename(path)))


# ---- the stand-ins ----------------------------------------------------------

def check_dll(path, exports, arch):
    pe = PE(path)
    check(pe.machine == MACHINES[arch] and pe.characteristics & 0x2000, os.path.basename(path) + " is a DLL for " + arch)
    check(set(exports) <= set(pe.exports()), "%s exports %s" % (os.path.basename(path), ", ".join(exports)))
    fixed, strings = version_info(pe.resources()[(RT_VERSION, 1)])
    check(fixed["file_version"] == (5, 6, 0, 13) and strings.get("FileVersion") == "5.6.0.13",
          os.path.basename(path) + " has file version 5.6.0.13")
    return strings


# XPT type tags and flags.
TAGS = {2: "long", 6: "unsigned long", 16: "string"}
POINTER = 0x80
IN, OUT, RETVAL = 0x80, 0x40, 0x20
GETTER, SETTER = 0x80, 0x40


def decode_xpt(data):
    """(interfaces, members) of an XPT 1.x file: interfaces as (name, iid,
    parent name) in directory order; members of the first resolved
    interface as IDL-like lines."""
    check(data[:16] == b"XPCOM\nTypeLib\r\n\x1a", "type library magic")
    major, minor, count, length, directory, pool = struct.unpack_from(">BBHIII", data, 16)
    check((major, minor) == (1, 2), "type library format 1.2")
    check(length == len(data), "type library length field matches its size (%d)" % len(data))

    def at_pool(offset):  # data-pool offsets count from 1
        return pool + offset - 1

    def name(offset):
        o = at_pool(offset)
        return data[o:data.index(b"\0", o)].decode("ascii")

    def iid(raw):
        h = raw.hex()
        return "-".join((h[:8], h[8:12], h[12:16], h[16:20], h[20:]))

    entries = []
    for i in range(count):
        o = directory - 1 + 28 * i  # the directory offset counts from 1
        raw, name_offset, _namespace, descriptor = struct.unpack_from(">16sIII", data, o)
        entries.append((name(name_offset), iid(raw), descriptor))

    def type_name(o):
        prefix = data[o]
        tag = prefix & 0x1F
        check(tag in TAGS, "type tag %d is one this reader knows" % tag)
        check(bool(prefix & POINTER) == (tag == 16), "only strings are pointers")
        return TAGS[tag], o + 1

    members, interfaces = [], []
    for entry_name, entry_iid, descriptor in entries:
        if not descriptor:
            interfaces.append((entry_name, entry_iid, None))
            continue
        o = at_pool(descriptor)
        parent, methods = struct.unpack_from(">HH", data, o)
        o += 4
        decoded = []
        for _ in range(methods):
            flags, name_offset, argc = struct.unpack_from(">BIB", data, o)
            o += 6
            params = []
            for _ in range(argc):
                pflags = data[o]
                t, o = type_name(o + 1)
                params.append((pflags, t))
            _result_flags = data[o]
            result, o = type_name(o + 1)
            check(result == "unsigned long", name(name_offset) + " returns nsresult")
            decoded.append((flags, name(name_offset), params))
        constants = struct.unpack_from(">H", data, o)[0]
        check(constants == 0, "no constants")
        scriptable = data[o + 2] & 0x80
        interfaces.append((entry_name, entry_iid, entries[parent - 1][0] if parent else None, bool(scriptable)))
        i = 0
        while i < len(decoded):
            flags, method, params = decoded[i]
            if flags & GETTER:
                check(params and params[0][0] == OUT | RETVAL, method + " getter has one out retval")
                setter = i + 1 < len(decoded) and decoded[i + 1][0] & SETTER and decoded[i + 1][1] == method
                if setter:
                    check(decoded[i + 1][2] == [(IN, params[0][1])], method + " setter takes the same type")
                members.append("%sattribute %s %s" % ("" if setter else "readonly ", params[0][1], method))
                i += 2 if setter else 1
            else:
                check(all(f == IN for f, _ in params), method + " takes only in parameters")
                members.append("void %s(%s)" % (method, ", ".join("in " + t for _, t in params)))
                i += 1
    return interfaces, members


EXPECTED_MEMBERS = [
    "void LoadBook(in string)",
    "attribute long AutoTurn", "attribute long TurnMode", "attribute long FlySpeed",
    "void GoBack()", "void GoForward()", "void GoTo(in long)",
    "void PrintActualSize()", "void PrintFullSize()", "void GoStandAlone()",
    "attribute string qvx",
    "readonly attribute long BytesRead", "readonly attribute long FileSize",
    "attribute long Page",
    "readonly attribute long Pages", "readonly attribute long BookWidth", "readonly attribute long BookHeight",
    "readonly attribute string Version",
    "void Save()", "void Mail()", "void UpdateBook(in long)",
]


def check_standins(folder, arch):
    check_dll(os.path.join(folder, "tsplugin.ocx"),
              ["DllRegisterServer", "DllUnregisterServer", "DllGetClassObject", "DllCanUnloadNow"], arch)
    strings = check_dll(os.path.join(folder, "nptsplug.dll"), ["NP_GetEntryPoints", "NP_Initialize", "NP_Shutdown"],
                        arch)
    check(strings.get("MIMEType") == "application/x-qvx", "plug-in declares MIME type application/x-qvx")
    reader = PE(os.path.join(folder, "ktbreader.exe"))
    check(reader.machine == MACHINES[arch] and reader.subsystem == 2, "standalone reader is a GUI program")

    with open(os.path.join(folder, "nptsplug.xpt"), "rb") as f:
        xpt = f.read()
    check(len(xpt) == 601, "type library is 601 bytes")
    interfaces, members = decode_xpt(xpt)
    check(interfaces[0] == ("nsISupports", "00000000-0000-0000-c000-000000000046", None),
          "nsISupports listed, unresolved")
    check(interfaces[1] == ("nsIScriptablePluginSample", "3db99098-7e8e-4bd8-9a56-f3057672924e", "nsISupports", True),
          "nsIScriptablePluginSample: scriptable, derived from nsISupports")
    if members != EXPECTED_MEMBERS:
        print("\n".join(members))
    check(members == EXPECTED_MEMBERS, "the interface's members in declaration order")


# ---- install rules ------------------------------------------------------------

def check_install_rule(script, payload_list, work, install_standins):
    prefix = os.path.join(work, "install-rule")
    shutil.rmtree(prefix, ignore_errors=True)
    subprocess.run(["cmake", "-DCMAKE_INSTALL_PREFIX=" + prefix, "-P", script], check=True,
                   stdout=subprocess.DEVNULL)
    installed = os.path.exists(os.path.join(prefix, "readerinstaller.exe"))
    standins = carries_standins(payload_list)
    check(installed == (not standins or install_standins),
          "readerinstaller.exe installed: %s, carries stand-ins: %s, stand-ins allowed: %s"
          % (installed, standins, install_standins))
    shutil.rmtree(prefix, ignore_errors=True)


def main(argv):
    try:
        if argv[1] == "installer":
            check_installer(argv[2], argv[3], argv[4])
        elif argv[1] == "standins":
            check_standins(argv[2], argv[3])
        elif argv[1] == "install-rule":
            check_install_rule(argv[2], argv[3], argv[4], argv[5].upper() in ("ON", "TRUE", "1", "YES"))
        else:
            return 2
    except Failure as e:
        print("FAILED:", e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
