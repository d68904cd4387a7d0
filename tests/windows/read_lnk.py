#!/usr/bin/env python3
"""Prints what a Windows shortcut (.lnk) holds, one "field: value" a line:
target (the local path of its link information), name (description),
relative, workdir, arguments, icon. The format is Microsoft's Shell Link
Binary File Format ([MS-SHLLINK]).

    read_lnk.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, IS_UNICODE = 0x1, 0x2, 0x80
STRINGS = [(0x4, "name"), (0x8, "relative"), (0x10, "workdir"), (0x20, "arguments"),
           (0x40, "icon")]

data = open(sys.argv[1], "rb").read()
if len(data) < 76 or struct.unpack_from("<I", data, 0)[0] != 0x4C:
    sys.exit(f"read_lnk: {sys.argv[1]} is not a shortcut")
flags = struct.unpack_from("<I", data, 20)[0]
at = 76
if flags & HAS_ID_LIST:
    at += 2 + struct.unpack_from("<H", data, at)[0]
if flags & HAS_LINK_INFO:
    size, _, info_flags, _, base = struct.unpack_from("<IIIII", data, at)
    if info_flags & 1:  # VolumeIDAndLocalBasePath
        end = data.index(b"\0", at + base)
        print("target: " + data[at + base:end].decode("mbcs" if sys.platform == "win32" else "latin-1"))
    at += size
for flag, field in STRINGS:
    if flags & flag:
        count = struct.unpack_from("<H", data, at)[0]
        at += 2
        width = 2 if flags & IS_UNICODE else 1
        raw = data[at:at + count * width]
        at += count * width
        print(f"{field}: " + raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0"))
