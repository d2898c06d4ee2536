#!/usr/bin/env python3
"""Reads the Windows executable as a PE file and checks its header and its resources.

Usage: check_pe.py EXE SOURCE_DIR

The expected icons come from the sources: the icon file (icons/icon.ico) and the default
window icon's pixel table (src/app/default_window_icon.inc); the version block's values are
pinned here, not read from the configuration the build reads.
"""

import pathlib
import re
import struct
import sys
import unittest
import zlib

EXE = None
SOURCE = None

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LANGUAGE_EN_US = 1033


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        if self.magic != 0x20B:
            raise ValueError("not a PE32+ image")
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        self.stack_reserve, self.stack_commit = struct.unpack_from("<QQ", data, opt + 72)
        count = struct.unpack_from("<I", data, opt + 108)[0]
        self.directories = [struct.unpack_from("<II", data, opt + 112 + 8 * i) for i in range(count)]
        self.sections = []
        table = opt + optional_size
        for i in range(sections):
            name, vsize, vaddr, rawsize, rawptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((vaddr, max(vsize, rawsize), rawptr))

    def offset(self, rva):
        for vaddr, size, rawptr in self.sections:
            if vaddr <= rva < vaddr + size:
                return rawptr + rva - vaddr
        raise ValueError(f"RVA {rva:#x} is in no section")

    def cstring(self, at):
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def imported_dlls(self):
        rva, size = self.directories[1]
        names = []
        at = self.offset(rva)
        while True:
            entry = struct.unpack_from("<IIIII", self.data, at)
            if entry == (0, 0, 0, 0, 0):
                return names
            names.append(self.cstring(self.offset(entry[3])))
            at += 20

    def resources(self):
        """{(type, name, language): bytes}; string names stay strings."""
        rva, _ = self.directories[2]
        base = self.offset(rva)
        found = {}

        def entries(at):
            named, numbered = struct.unpack_from("<HH", self.data, at + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
                if name & 0x80000000:
                    length = struct.unpack_from("<H", self.data, base + (name & 0x7FFFFFFF))[0]
                    start = base + (name & 0x7FFFFFFF) + 2
                    name = self.data[start:start + 2 * length].decode("utf-16-le")
                yield name, target

        for kind, kind_dir in entries(base):
            for name, name_dir in entries(base + (kind_dir & 0x7FFFFFFF)):
                for language, leaf in entries(base + (name_dir & 0x7FFFFFFF)):
                    if leaf & 0x80000000:
                        raise ValueError("resource tree deeper than type, name, language")
                    data_rva, size, _, _ = struct.unpack_from("<IIII", self.data, base + leaf)
                    at = self.offset(data_rva)
                    found[(kind, name, language)] = self.data[at:at + size]
        return found


def decode_png(data):
    """(width, height, chunk kinds, header fields, RGBA bytes) of a PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    at, kinds, idat, header = 8, [], b"", None
    while at < len(data):
        length = struct.unpack_from(">I", data, at)[0]
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        crc = struct.unpack_from(">I", data, at + 8 + length)[0]
        assert zlib.crc32(kind + body) == crc, f"bad CRC in {kind}"
        kinds.append(kind.decode("ascii"))
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height = header[:2]
    raw = zlib.decompress(idat)
    stride = width * 4
    assert len(raw) == (stride + 1) * height, "image data size"
    out = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = row[x - 4] if x >= 4 else 0
            b = previous[x]
            c = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                row[x] = (row[x] + a) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + b) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
            else:
                assert kind == 0, f"filter type {kind}"
        out += row
        previous = row
    return width, height, kinds, header, bytes(out)


def version_node(data, at=0):
    """One node of a version resource: (key, value bytes, value type, children)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_at = at + 6
    key_end = key_at
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_at:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[value_at:value_at + value_bytes]
    children = []
    child = (value_at + value_bytes + 3) & ~3
    while child < end:
        node, child_end = version_node(data, child)
        children.append(node)
        child = (child_end + 3) & ~3
    return (key, value, kind, children), end


def expected_manifest():
    pieces = [
        '<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">',
        "<dependency>", "<dependentAssembly>", "<assemblyIdentity", 'type="win32"',
        'name="Microsoft.Windows.Common-Controls"', 'version="6.0.0.0"',
        'processorArchitecture="*"', 'publicKeyToken="6595b64144ccf1df"', 'language="*"', "/>",
        "</dependentAssembly>", "</dependency>", "</assembly>",
    ]
    return (" " + "  ".join(pieces) + " ").encode("utf-8")


def ico_entries(path):
    data = path.read_bytes()
    count = struct.unpack_from("<H", data, 4)[0]
    entries = []
    for i in range(count):
        w, h, colours, reserved, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        entries.append(data[offset:offset + size])
    return entries


def default_window_icon():
    text = (SOURCE / "src/app/default_window_icon.inc").read_text()
    text = "\n".join(l for l in text.splitlines() if not l.lstrip().startswith("//"))
    return bytes(int(v, 16) for v in re.findall(r"0x([0-9a-fA-F]{2})\b", text))


class Executable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = PeFile(EXE.read_bytes())
        cls.res = cls.pe.resources()

    def test_header_is_64_bit_gui_with_1_mib_stack_reserved_and_4_kib_committed(self):
        self.assertEqual(self.pe.machine, 0x8664)
        self.assertEqual(self.pe.subsystem, 2, "Windows GUI subsystem")
        self.assertEqual(self.pe.stack_reserve, 1048576)
        self.assertEqual(self.pe.stack_commit, 4096)

    def test_compiler_runtime_is_linked_in(self):
        dlls = [d.lower() for d in self.pe.imported_dlls()]
        self.assertIn("kernel32.dll", dlls)
        self.assertEqual([d for d in dlls if d.startswith("lib")], [])

    def test_resources_are_the_icon_group_version_and_manifest_all_in_language_1033(self):
        self.assertEqual(sorted(self.res), [
            (RT_ICON, 1, LANGUAGE_EN_US), (RT_ICON, 2, LANGUAGE_EN_US),
            (RT_ICON, 3, LANGUAGE_EN_US), (RT_ICON, 4, LANGUAGE_EN_US),
            (RT_GROUP_ICON, 32512, LANGUAGE_EN_US), (RT_VERSION, 1, LANGUAGE_EN_US),
            (RT_MANIFEST, 1, LANGUAGE_EN_US),
        ])

    def test_group_directory_lists_the_four_icons_with_their_byte_counts(self):
        group = self.res[(RT_GROUP_ICON, 32512, LANGUAGE_EN_US)]
        self.assertEqual(len(group), 6 + 4 * 14)
        self.assertEqual(struct.unpack_from("<HHH", group, 0), (0, 1, 4))
        for i, side in enumerate((16, 32, 48, 0)):
            with self.subTest(entry=i + 1):
                icon = self.res[(RT_ICON, i + 1, LANGUAGE_EN_US)]
                self.assertEqual(struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i),
                                 (side, side, 0, 0, 1, 32, len(icon), i + 1))

    def test_icons_are_the_icon_files_pngs_of_16_32_48_and_256_pixels(self):
        files = ico_entries(SOURCE / "icons/icon.ico")
        for i, pixels in enumerate((16, 32, 48, 256)):
            with self.subTest(icon=i + 1):
                icon = self.res[(RT_ICON, i + 1, LANGUAGE_EN_US)]
                self.assertEqual(icon, files[i])
                width, height, kinds, header, rgba = decode_png(icon)
                self.assertEqual((width, height), (pixels, pixels))
                self.assertEqual(kinds, ["IHDR", "IDAT", "IEND"])
                self.assertEqual(header[2:], (8, 6, 0, 0, 0))
                self.assertEqual(len(rgba), pixels * pixels * 4)
                if pixels == 16:
                    self.assertEqual(rgba.hex(), default_window_icon().hex())

    def test_version_block(self):
        (key, fixed, _, children), end = version_node(self.res[(RT_VERSION, 1, LANGUAGE_EN_US)])
        self.assertEqual(key, "VS_VERSION_INFO")
        version_1_0_0_0 = (0x00010000, 0x00000000)
        self.assertEqual(struct.unpack("<13I", fixed), (
            0xFEEF04BD, 0x00010000, *version_1_0_0_0, *version_1_0_0_0, 0x3F, 0, 0x00040004, 1, 0, 0, 0))
        self.assertEqual([c[0] for c in children], ["StringFileInfo", "VarFileInfo"])

        tables = children[0][3]
        self.assertEqual([t[0] for t in tables], ["000004b0"])
        strings = [(s[0], s[1].decode("utf-16-le").rstrip("\0"), s[2]) for s in tables[0][3]]
        self.assertEqual(strings, [
            ("CompanyName", "solvari", 1),
            ("FileDescription", "SOLVARI Film", 1),
            ("FileVersion", "1.0.0", 1),
            ("ProductName", "SOLVARI Film", 1),
            ("ProductVersion", "1.0.0", 1),
        ])
        variables = children[1][3]
        self.assertEqual([(v[0], v[1]) for v in variables], [("Translation", struct.pack("<HH", 0, 0x04B0))])

    def test_manifest_byte_for_byte(self):
        manifest = self.res[(RT_MANIFEST, 1, LANGUAGE_EN_US)]
        self.assertEqual(len(expected_manifest()), 334)
        self.assertEqual(manifest, expected_manifest())


if __name__ == "__main__":
    EXE, SOURCE = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
