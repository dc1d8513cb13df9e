#!/usr/bin/env python3
"""Both windows at display scales of 100, 125, 150 and 200 %, in a Wine
prefix of their own whose LogPixels is set before each start, on a screen
large enough for the usage window at 200 %.

At every scale: the windows' sizes and the places of a few controls are the
100 % figures times the scale, within a pixel; every text shows as many
lines as at 100 % and reaches its box's edges only where it does at 100 %
(read from the screenshots, so it is what a person sees); the usage window
opens with its title strip on the screen. Screenshots are saved with the
scale in their names.

Run from the repository root after a MinGW build in build/win:
    python3 tests/e2e/test_display_scale.py -v
"""

import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import harness  # noqa: E402
from harness import MAIN_TITLE  # noqa: E402

SCALES = (96, 120, 144, 192)
SCREEN = (2560, 1600)

LOADING = "载入中..."
BROWSE = "浏览"
VALID = "游戏目录正确"
PROMPT = "请选择CS1.6游戏主目录"
CREDIT = "Brisca  By：Orvek"
START_INTERCEPTION = "启动拦截"
NOTICE = "拦截已挂载，请勿关闭本程序"
HINT_PREFIX = "提示："
FIRST_PAGE = "拦截流氓"
SECOND_PAGE = "服务器搜索修复（可连老外）"
AGREE = "同意修复"
AGREEMENT_PREFIX = "修复过程所采用的服务器IP段"
REPAIR = "一键修复"
REPAIR_POSSIBLE = "游戏目录正确，可进行修复"
USAGE_LINK = "使用说明"
USAGE_TITLE = "说明"
VERSION_PREFIX = "测试版本："
CREDIT_LINE = "Brisca By：Orvek\r\n"
ICON_CREDIT = "\r\nicon by Tarvik"
CLOSE = "关闭"

MAIN_SIZE = (282, 313)
USAGE_SIZE = (521, 564)
# Places at 100 % in the main window (left, top, width, height); the tab
# control's children lie 1, 30 further than their own figures.
PLACES = {
    BROWSE: (209, 95, 63, 25),
    VALID: (13, 131, 232, 26),
    REPAIR: (82, 127, 118, 30),
    USAGE_LINK: (225, 293, 50, 14),
}

START_DEADLINE = 30
STATE_DEADLINE = 20
EXIT_DEADLINE = 30

# A pixel belongs to a text when it differs this much from the box's ground
# (in its most different channel); faint enough for thin italic strokes.
INK_CONTRAST = 40


def percent(dpi):
    return dpi * 100 // 96


# --------------------------------------------------------------------------
# Reading texts off a screenshot


class Picture:
    """RGB pixels of a PNG, read through ImageMagick."""

    def __init__(self, path):
        size = subprocess.run(["identify", "-format", "%w %h", str(path)], check=True,
                              stdout=subprocess.PIPE, timeout=60).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.rgb = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], check=True,
                                  stdout=subprocess.PIPE, timeout=60).stdout

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]


def text_layout(picture, box):
    """How a text lies in box (left, top, right, bottom in the picture):
    (lines, ink width, touches right edge, touches bottom edge, rows). Lines
    are the runs of rows holding ink: a gap between lines is blank across
    the whole box, a gap inside a line of several glyphs never is. rows
    shows each row as # (ink) or . for failure messages."""
    left, top, right, bottom = box
    counts = {}
    for y in range(top, bottom):
        for x in range(left, right):
            p = picture.pixel(x, y)
            counts[p] = counts.get(p, 0) + 1
    ground = max(counts, key=counts.get)
    rows, columns = [], set()
    for y in range(top, bottom):
        inked = [x for x in range(left, right)
                 if max(abs(a - b) for a, b in zip(picture.pixel(x, y), ground)) > INK_CONTRAST]
        rows.append(bool(inked))
        columns.update(inked)
    lines = sum(1 for i, inked in enumerate(rows) if inked and (i == 0 or not rows[i - 1]))
    profile = "".join("#" if inked else "." for inked in rows)
    if not columns:
        return 0, 0, False, False, profile
    return lines, max(columns) - min(columns) + 1, max(columns) == right - 1, rows[-1], profile


# --------------------------------------------------------------------------


class DisplayScaleTest(harness.ProgramTestCase):

    @classmethod
    def setUpClass(cls):
        own = harness.prefix_dir().parent / (harness.prefix_dir().name + "-scale")
        cls.harness = harness.Harness(screen=SCREEN, prefix=own, copied_from=harness.prefix_dir()).start()

    # -- looking -----------------------------------------------------------

    @staticmethod
    def main(tree):
        return tree.top(MAIN_TITLE)

    @staticmethod
    def starting_with(tree, top, prefix):
        found = [c for c in tree.controls(top, visible=True) if c["text"].startswith(prefix)]
        if len(found) != 1:
            raise LookupError(f"{len(found)} visible controls starting {prefix!r}")
        return found[0]

    def wait_shown(self, text, top_title=MAIN_TITLE, timeout=STATE_DEADLINE):
        return self.h.wait_until(
            lambda t: t.control(t.top(top_title), text, visible=True), timeout, f"{text!r} to be shown")

    def wait_enabled(self, text, timeout=STATE_DEADLINE):
        return self.h.wait_until(
            lambda t: (lambda c: c if c["enabled"] else None)(t.control(self.main(t), text, visible=True)),
            timeout, f"{text!r} to be enabled")

    def assert_size(self, window, size_100, dpi, what):
        left, top, right, bottom = window["rect"]
        self.sizes.setdefault(what, {})[dpi] = (right - left, bottom - top)
        # Exact up to the rounding of a half pixel.
        self.assertLessEqual(abs(right - left - size_100[0] * dpi / 96), 0.5, f"{what} width at {dpi} DPI")
        self.assertLessEqual(abs(bottom - top - size_100[1] * dpi / 96), 0.5, f"{what} height at {dpi} DPI")

    def assert_place(self, main, control, place_100, dpi):
        origin_left, origin_top = main["rect"][:2]
        left, top, right, bottom = control["rect"]
        l100, t100, w100, h100 = place_100
        measured = (left - origin_left, top - origin_top, right - origin_left, bottom - origin_top)
        exact = tuple(v * dpi / 96 for v in (l100, t100, l100 + w100, t100 + h100))
        for got, want, edge in zip(measured, exact, ("left", "top", "right", "bottom")):
            self.assertLessEqual(abs(got - want), 1.0,
                                 f"{control['text']!r} {edge} at {dpi} DPI: {got}, scaled place {want:.2f}")

    # -- texts -------------------------------------------------------------

    def text_boxes(self, tree, top, controls, dpi):
        """Each control's box in the window's screenshot, its bottom cut
        where a visible control that lies above it in the window starts
        inside it (the path box over the prompt's lower edge, the picture
        over the version label's), and a button's border left out."""
        origin_left, origin_top = top["rect"][:2]
        others = tree.controls(top, visible=True)
        boxes = {}
        for name, control in controls.items():
            left, upper, right, bottom = control["rect"]
            for o in others:
                o_left, o_top, o_right, _ = o["rect"]
                if upper < o_top < bottom and o_left < right and o_right > left:
                    bottom = min(bottom, o_top)
            inset = int(4 * dpi / 96 + 0.5) if control["class"].lower() == "button" and name != USAGE_LINK else 0
            boxes[name] = (left - origin_left + inset, upper - origin_top + inset,
                           right - origin_left - inset, bottom - origin_top - inset)
        return boxes

    def read_texts(self, shot, boxes, dpi, where):
        picture = Picture(shot)
        layouts = {name: text_layout(picture, box) for name, box in boxes.items()}
        self.layouts.setdefault(dpi, {}).update({(where, k): v for k, v in layouts.items()})

    def compare_texts_with_100(self):
        base = self.layouts.get(96, {})
        for dpi in SCALES[1:]:
            for key, (lines, width, right, bottom, rows) in self.layouts.get(dpi, {}).items():
                if key not in base:
                    continue
                with self.subTest(text=key, dpi=dpi):
                    lines0, width0, right0, bottom0, rows0 = base[key]
                    self.assertGreater(lines0, 0, f"{key} shows no text at 100 %")
                    self.assertFalse(right0, f"{key} reaches its box's right edge even at 100 %")
                    # A link's underline lies one pixel or none below its text.
                    if key[1] != USAGE_LINK:
                        self.assertEqual(lines, lines0, f"{key}: {lines} lines at {dpi} DPI, {lines0} at 100 %; "
                                                        f"rows with ink {rows} and {rows0}")
                    # Cut off: reaching an edge that the text keeps clear of at 100 %.
                    self.assertFalse(right and not right0, f"{key} reaches its box's right edge at {dpi} DPI")
                    self.assertFalse(bottom and not bottom0, f"{key} reaches its box's bottom edge at {dpi} DPI")
                    expected = width0 * dpi / 96
                    self.assertLessEqual(abs(width - expected), max(3, 0.12 * expected),
                                         f"{key}: ink {width} px wide at {dpi} DPI, {width0} at 100 %")

    # -- one scale ---------------------------------------------------------

    def game_folder(self, dpi):
        game = self.folder(f"game{dpi}")
        (game / "cstrike.exe").write_bytes(b"")
        (game / "cstrike_schinese" / "resource").mkdir(parents=True)
        (game / "platform" / "config").mkdir(parents=True)
        return game

    def shoot(self, name, dpi, window):
        return self.h.screenshot(f"display_scale_{percent(dpi)}_{name}", window["rect"])

    def run_at(self, dpi):
        self.h.wine.set_log_pixels(dpi)
        program = self.install(f"install{dpi}")
        game = self.game_folder(dpi)
        program.store_file.write_bytes(self.h.wine.windows_path(game).encode("gbk"))
        program.start(program.install_dir)
        try:
            self.first_page(dpi)
            self.second_page(dpi)
            self.usage_window(dpi)
            tree = self.h.tree()
            self.h.probe.click(tree.control(self.main(tree), CLOSE, visible=True)["hwnd"])
            self.assertEqual(program.wait_exit(EXIT_DEADLINE), 0)
        finally:
            self.stop_program(program)

    def first_page(self, dpi):
        tree = self.h.wait_until(
            lambda t: t if not t.control(self.main(t), LOADING)["visible"] else None,
            START_DEADLINE + STATE_DEADLINE, "the cover to lift")
        main = self.main(tree)
        self.assert_size(main, MAIN_SIZE, dpi, "main window")
        self.wait_shown(VALID)
        self.h.click_text(main["hwnd"], START_INTERCEPTION)
        self.wait_shown(NOTICE)
        tree = self.h.tree()
        main = self.main(tree)
        for text in (BROWSE, VALID, USAGE_LINK):
            self.assert_place(main, tree.control(main, text, visible=True), PLACES[text], dpi)
        shot = self.shoot("first_page", dpi, main)
        controls = {name: tree.control(main, name, visible=True)
                    for name in (PROMPT, BROWSE, VALID, NOTICE, CREDIT, USAGE_LINK, FIRST_PAGE, SECOND_PAGE)}
        controls["hint"] = self.starting_with(tree, main, HINT_PREFIX)
        self.read_texts(shot, self.text_boxes(tree, main, controls, dpi), dpi, "first page")

    def second_page(self, dpi):
        main = self.main(self.h.tree())
        self.h.click_text(main["hwnd"], SECOND_PAGE)
        self.wait_shown(AGREE)
        tree = self.h.tree()
        main = self.main(tree)
        shot = self.shoot("agreement", dpi, main)
        controls = {AGREE: tree.control(main, AGREE, visible=True),
                    "agreement": self.starting_with(tree, main, AGREEMENT_PREFIX)}
        self.read_texts(shot, self.text_boxes(tree, main, controls, dpi), dpi, "agreement")
        self.h.click_text(main["hwnd"], AGREE)
        self.wait_shown(REPAIR_POSSIBLE)
        self.wait_enabled(REPAIR)
        tree = self.h.tree()
        main = self.main(tree)
        self.assert_place(main, tree.control(main, REPAIR, visible=True), PLACES[REPAIR], dpi)
        shot = self.shoot("second_page", dpi, main)
        controls = {name: tree.control(main, name, visible=True) for name in (REPAIR, REPAIR_POSSIBLE)}
        self.read_texts(shot, self.text_boxes(tree, main, controls, dpi), dpi, "second page")

    def usage_window(self, dpi):
        main = self.main(self.h.tree())
        self.h.click_text(main["hwnd"], USAGE_LINK)
        usage = self.h.wait_window(USAGE_TITLE, START_DEADLINE)
        self.assert_size(usage, USAGE_SIZE, dpi, "usage window")
        left, top, right, bottom = usage["rect"]
        self.assertGreaterEqual(left, 0, "usage window's left edge off the screen")
        self.assertGreaterEqual(top, 0, "usage window's title strip off the screen")
        self.assertLessEqual(bottom, SCREEN[1], "usage window's bottom off the screen")
        tree = self.h.tree()
        usage = tree.top(USAGE_TITLE)
        shot = self.shoot("usage", dpi, usage)
        version = self.starting_with(tree, usage, VERSION_PREFIX)
        line, icon = tree.control(usage, CREDIT_LINE)["rect"], tree.control(usage, ICON_CREDIT)["rect"]
        boxes = self.text_boxes(tree, usage, {"version": version}, dpi)
        # The two credit boxes overlap; they are read as one.
        boxes["credits"] = (min(line[0], icon[0]) - left, line[1] - top, max(line[2], icon[2]) - left, icon[3] - top)
        self.read_texts(shot, boxes, dpi, "usage")
        self.h.click_text(usage["hwnd"], CLOSE)
        self.h.wait_gone(usage["hwnd"], EXIT_DEADLINE, "the usage window to close")

    # -- the test ------------------------------------------------------------

    def test_windows_scale_their_places_and_texts_with_the_display(self):
        self.layouts, self.sizes = {}, {}
        for dpi in SCALES:
            with self.subTest(dpi=dpi):
                self.run_at(dpi)
        print("\nwindow sizes by DPI:", self.sizes, file=sys.stderr)
        self.compare_texts_with_100()


class TallUsageWindowTest(harness.ProgramTestCase):
    """At 200 % on a 1024 x 768 screen the usage window is taller and wider
    than the work area: it must still open with its top-left corner, and so
    the title strip that drags it, on the work area (here the whole screen:
    no task bar under Wine without a window manager)."""

    SMALL_SCREEN = (1024, 768)

    @classmethod
    def setUpClass(cls):
        own = harness.prefix_dir().parent / (harness.prefix_dir().name + "-scale-small")
        cls.harness = harness.Harness(screen=cls.SMALL_SCREEN, prefix=own,
                                      copied_from=harness.prefix_dir()).start()

    def test_usage_window_opens_with_its_title_strip_on_the_screen(self):
        self.h.wine.set_log_pixels(192)
        program = self.install()
        program.start(program.install_dir)
        try:
            tree = self.h.wait_until(
                lambda t: t if not t.control(t.top(MAIN_TITLE), LOADING)["visible"] else None,
                START_DEADLINE + STATE_DEADLINE, "the cover to lift")
            self.h.click_text(tree.top(MAIN_TITLE)["hwnd"], USAGE_LINK)
            usage = self.h.wait_window(USAGE_TITLE, START_DEADLINE)
            left, top, _, bottom = usage["rect"]
            self.assertGreater(bottom - top, self.SMALL_SCREEN[1], "the window is not taller than the screen")
            self.assertEqual((left, top), (0, 0), "the usage window's top-left corner is not on the work area")
            self.h.screenshot("display_scale_200_usage_on_a_small_screen")
            self.h.click_text(usage["hwnd"], CLOSE)
            self.h.wait_gone(usage["hwnd"], EXIT_DEADLINE, "the usage window to close")
            tree = self.h.tree()
            self.h.probe.click(tree.control(tree.top(MAIN_TITLE), CLOSE, visible=True)["hwnd"])
            self.assertEqual(program.wait_exit(EXIT_DEADLINE), 0)
        finally:
            self.stop_program(program)


if __name__ == "__main__":
    unittest.main(verbosity=2)
