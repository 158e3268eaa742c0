#!/usr/bin/env python3
"""Writes the reader plug-in's XPCOM type library (typelib file format 1.2)
for its one scriptable interface, nsIScriptablePluginSample."""
import struct
import sys

MAGIC = b"XPCOM\nTypeLib\r\n\x1a"

SUPPORTS = ("nsISupports", "00000000-0000-0000-c000-000000000046")
INTERFACE = ("nsIScriptablePluginSample", "3db99098-7e8e-4bd8-9a56-f3057672924e")

# Type descriptor bytes: flags in the top three bits (0x80 pointer), tag below.
INT32, UINT32, STRING = 0x02, 0x06, 0x80 | 0x10
# Parameter flags.
IN, OUT_RETVAL = 0x80, 0x40 | 0x20
# Method flags.
GETTER, SETTER = 0x80, 0x40

# The interface's members in declaration order.
MEMBERS = [
    ("method", "LoadBook", [STRING]),
    ("attribute", "AutoTurn", INT32),
    ("attribute", "TurnMode", INT32),
    ("attribute", "FlySpeed", INT32),
    ("method", "GoBack", []),
    ("method", "GoForward", []),
    ("method", "GoTo", [INT32]),
    ("method", "PrintActualSize", []),
    ("method", "PrintFullSize", []),
    ("method", "GoStandAlone", []),
    ("attribute", "qvx", STRING),
    ("readonly", "BytesRead", INT32),
    ("readonly", "FileSize", INT32),
    ("attribute", "Page", INT32),
    ("readonly", "Pages", INT32),
    ("readonly", "BookWidth", INT32),
    ("readonly", "BookHeight", INT32),
    ("readonly", "Version", STRING),
    ("method", "Save", []),
    ("method", "Mail", []),
    ("method", "UpdateBook", [INT32]),
]


def methods():
    """(flags, name, [(param flags, type)]) for each XPCOM method; an
    attribute is a getter, then a setter unless it is read-only."""
    for kind, name, types in MEMBERS:
        if kind == "method":
            yield 0, name, [(IN, t) for t in types]
        else:
            yield GETTER, name, [(OUT_RETVAL, types)]
            if kind == "attribute":
                yield SETTER, name, [(IN, types)]


def iid_bytes(text):
    return bytes.fromhex(text.replace("-", ""))


def build():
    header_size = 16 + 1 + 1 + 2 + 4 + 4 + 4 + 1  # ends with one empty annotation
    directory_size = 2 * (16 + 4 + 4 + 4)
    pool = bytearray()

    def pool_string(text):
        offset = len(pool) + 1  # offsets into the data pool count from 1
        pool.extend(text.encode("ascii") + b"\0")
        return offset

    supports_name = pool_string(SUPPORTS[0])
    interface_name = pool_string(INTERFACE[0])
    described = [(flags, pool_string(name), params) for flags, name, params in methods()]

    descriptor = len(pool) + 1
    pool.extend(struct.pack(">HH", 1, len(described)))  # parent: entry 1, nsISupports
    for flags, name_offset, params in described:
        pool.extend(struct.pack(">BIB", flags, name_offset, len(params)))
        for param_flags, type_byte in params:
            pool.extend(struct.pack(">BB", param_flags, type_byte))
        pool.extend(struct.pack(">BB", 0, UINT32))  # result: nsresult
    pool.extend(struct.pack(">H", 0))  # no constants
    pool.extend(struct.pack(">B", 0x80))  # scriptable

    data_pool = header_size + directory_size
    length = data_pool + len(pool)
    # The directory offset is stored counting from 1, as the readers expect.
    out = struct.pack(">16sBBHIII", MAGIC, 1, 2, 2, length, header_size + 1, data_pool) + b"\x80"
    out += struct.pack(">16sIII", iid_bytes(SUPPORTS[1]), supports_name, 0, 0)  # unresolved
    out += struct.pack(">16sIII", iid_bytes(INTERFACE[1]), interface_name, 0, descriptor)
    return out + bytes(pool)


if __name__ == "__main__":
    data = build()
    with open(sys.argv[1], "wb") as f:
        f.write(data)
