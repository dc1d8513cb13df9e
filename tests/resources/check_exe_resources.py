#!/usr/bin/env python3
"""Reads the built exe back: the machine it is for, the icon and its sizes,
the version and the manifest, and what the exe imports.
Usage: check_exe_resources.py EXE MACHINE, MACHINE being i386 or x86-64."""
import struct
import sys
import unittest
import xml.etree.ElementTree as ET

EXE = None
MACHINE = None

# The PE machine field and optional-header magic of each target.
MACHINES = {"i386": (0x14C, 0x10B), "x86-64": (0x8664, 0x20B)}

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST, RT_RCDATA = 3, 14, 16, 24, 10


class PeFile:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
        self.machine, nsections = struct.unpack_from("<HH", data, pe + 4)
        opt_size = struct.unpack_from("<H", data, pe + 20)[0]
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        self.subsystem_version = struct.unpack_from("<HH", data, opt + 48)
        dirs = opt + (112 if self.magic == 0x20B else 96)
        self.dirs = [struct.unpack_from("<II", data, dirs + 8 * i) for i in range(16)]
        self.sections = []
        sec = opt + opt_size
        for i in range(nsections):
            name, vsize, va, rawsize, rawptr = struct.unpack_from("<8sIIII", data, sec + 40 * i)
            self.sections.append((va, max(vsize, rawsize), rawptr))

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return rva - va + raw
        raise ValueError("rva %x outside every section" % rva)

    def resources(self):
        """{type: {name: bytes}} of the first language of each resource."""
        rva, _ = self.dirs[2]
        base = self.offset(rva)

        def entries(off):
            named, ids = struct.unpack_from("<HH", self.data, off + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, off + 16 + 8 * i)
                yield name, target

        out = {}
        for rtype, t1 in entries(base):
            for rname, t2 in entries(base + (t1 & 0x7FFFFFFF)):
                for _, leaf in entries(base + (t2 & 0x7FFFFFFF)):
                    drva, size = struct.unpack_from("<II", self.data, base + leaf)
                    out.setdefault(rtype, {})[rname] = self.data[self.offset(drva):self.offset(drva) + size]
                    break
        return out

    def _string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode()

    def imported_functions(self):
        """{dll: [function names]}; functions imported by ordinal are left out."""
        rva, _ = self.dirs[1]
        off, found = self.offset(rva), {}
        wide = self.magic == 0x20B
        entry, flag = (8, 1 << 63) if wide else (4, 1 << 31)
        while True:
            lookup, _, _, name_rva, thunks = struct.unpack_from("<IIIII", self.data, off)
            if name_rva == 0:
                return found
            functions = found.setdefault(self._string(name_rva).lower(), [])
            at = self.offset(lookup or thunks)
            while True:
                value = struct.unpack_from("<Q" if wide else "<I", self.data, at)[0]
                if value == 0:
                    break
                if not value & flag:
                    functions.append(self._string((value & 0x7FFFFFFF) + 2))
                at += entry
            off += 20

    def imports(self):
        return list(self.imported_functions())


class ExeResources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXE, "rb") as f:
            cls.pe = PeFile(f.read())
        cls.res = cls.pe.resources()

    def test_is_a_gui_program_for_its_machine_that_windows_7_loads(self):
        machine, magic = MACHINES[MACHINE]
        self.assertEqual((hex(self.pe.machine), hex(self.pe.magic)), (hex(machine), hex(magic)))
        self.assertEqual(self.pe.subsystem, 2, "GUI subsystem, no console window")
        # Windows refuses an exe that asks for a newer subsystem than its own.
        self.assertLessEqual(self.pe.subsystem_version, (6, 1))

    def test_icon_has_16_32_and_48_pixel_images_in_256_colours(self):
        groups = self.res[RT_GROUP_ICON]
        self.assertEqual(list(groups), [1])
        group = groups[1]
        count = struct.unpack_from("<H", group, 4)[0]
        sizes = set()
        for i in range(count):
            w, h, colours, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            image = self.res[RT_ICON][icon_id]
            hdr_size, bw, bh, bplanes, bbits = struct.unpack_from("<IiiHH", image, 0)
            self.assertEqual(hdr_size, 40, "a BMP image with an AND mask")
            self.assertEqual((bw, bh), (w, 2 * h), "height covers colour and mask")
            self.assertEqual(bbits, 8, "256 colours")
            sizes.add(w)
        self.assertEqual(sizes, {16, 32, 48})

    def test_version_is_1_0_0_0(self):
        block = self.res[RT_VERSION][1]
        at = block.index("VS_VERSION_INFO".encode("utf-16-le"))
        fixed = block.index(struct.pack("<I", 0xFEEF04BD), at)
        _, _, fms, fls, pms, pls = struct.unpack_from("<IIIIII", block, fixed)
        self.assertEqual((fms >> 16, fms & 0xFFFF, fls >> 16, fls & 0xFFFF), (1, 0, 0, 0))
        self.assertEqual((pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF), (1, 0, 0, 0))
        self.assertIn("1.0.0.0".encode("utf-16-le"), block)

    def test_manifest_runs_as_invoker_on_windows_7_and_later(self):
        manifest = self.res[RT_MANIFEST][1].decode("utf-8")
        self.assertIn('level="asInvoker"', manifest)
        for windows in ("35138b9a-5d96-4fbd-8e2d-a2440225f93a", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"):
            self.assertIn(windows, manifest)

    def test_common_controls_6_are_asked_for_by_the_manifest_the_program_makes_active_not_the_process_own(self):
        # The process's own manifest would load them at the first window of
        # every start; the program activates the other one around the
        # windows that show them (resource id 17 in resource_ids.h).
        common_controls = r'name="Microsoft\.Windows\.Common-Controls"\s+version="6\.0\.0\.0"'
        self.assertNotRegex(self.res[RT_MANIFEST][1].decode("utf-8"), common_controls)
        self.assertIn(17, self.res[RT_MANIFEST])
        styled = self.res[RT_MANIFEST][17].decode("utf-8")
        self.assertRegex(styled, common_controls)
        self.assertIn('publicKeyToken="6595b64144ccf1df"', styled)

    def test_manifest_makes_the_program_per_monitor_dpi_aware_with_a_fallback(self):
        root = ET.fromstring(self.res[RT_MANIFEST][1])
        settings = {el.tag: (el.text or "").strip() for el in root.iter()}
        self.assertEqual(settings.get("{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware"),
                         "true/pm")
        self.assertEqual(settings.get("{http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness"),
                         "PerMonitorV2, PerMonitor")

    def test_pictures_are_embedded(self):
        pictures = self.res[RT_RCDATA]
        # The main window's pictures come packed, ready to draw, one per
        # scale (100, 125, 150, 200 %), each at the size it is drawn at: its
        # width and height lead the packed pixels.
        sets = {200: [16, 20, 24, 32], 240: [20, 25, 30, 40], 244: [20, 25, 30, 40], 248: [20, 25, 30, 40]}
        sets.update({210 + 4 * look: [30, 38, 45, 60] for look in range(6)})  # close and minimize, 3 looks each
        for first, sizes in sets.items():
            for i, px in enumerate(sizes):
                with self.subTest(resource=first + i):
                    packed = pictures[first + i]
                    self.assertEqual(struct.unpack_from("<HH", packed), (px, px))
                    self.assertGreater(len(packed), 4, "no pixels")
        self.assertEqual(set(pictures), {i for first, sizes in sets.items() for i in range(first, first + len(sizes))}
                         | {120})
        # The donation picture: a PNG of a palette, whose code squares keep
        # exact edges.
        donation = pictures[120]
        self.assertEqual(donation[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(donation[12:16], b"IHDR")
        width, height, depth, colour_type = struct.unpack_from(">IIBB", donation, 16)
        self.assertEqual((width, height, depth, colour_type), (614, 414, 8, 3))

    def test_imports_only_system_dlls(self):
        system = {"kernel32.dll", "user32.dll", "gdi32.dll",
                  "shell32.dll", "msvcrt.dll", "advapi32.dll", "uxtheme.dll"}
        self.assertLessEqual(set(self.pe.imports()), system)

    def test_com_accessibility_image_codecs_and_common_controls_wait_for_their_first_use(self):
        # The folder picker, a dropped shortcut, the donation picture, a
        # message box, the path box's tip and a screen reader load them
        # when they come; an import would load them before the first paint
        # in every run.
        later = {"ole32.dll", "oleaut32.dll", "oleacc.dll", "windowscodecs.dll", "combase.dll", "shell32.dll",
                 "shlwapi.dll", "comctl32.dll"}
        self.assertEqual(set(self.pe.imports()) & later, set())

    def test_imports_nothing_windows_7_lacks(self):
        # Newer functions are looked up at run time; an import of one would
        # stop the program from starting on Windows 7.
        newer = {"GetDpiForWindow", "GetDpiForSystem", "GetSystemMetricsForDpi", "SystemParametersInfoForDpi",
                 "AdjustWindowRectExForDpi", "SetProcessDpiAwarenessContext", "SetThreadDpiAwarenessContext",
                 "EnableNonClientDpiScaling", "GetDpiForMonitor", "SetProcessDpiAwareness",
                 "GetSystemTimePreciseAsFileTime", "CreateFile2", "CopyFile2", "SetDefaultDllDirectories",
                 "AddDllDirectory"}
        imported = {f for functions in self.pe.imported_functions().values() for f in functions}
        self.assertTrue(imported, "the import table lists no function by name")
        self.assertEqual(imported & newer, set())
        self.assertNotIn("shcore.dll", self.pe.imported_functions())


if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[2] not in MACHINES:
        sys.exit(f"usage: {sys.argv[0]} EXE {{{'|'.join(MACHINES)}}}")
    EXE = sys.argv.pop(1)
    MACHINE = sys.argv.pop(1)
    unittest.main(verbosity=2)
