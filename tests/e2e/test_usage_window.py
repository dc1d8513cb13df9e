#!/usr/bin/env python3
"""The usage window of the real exe under Wine: opened from the main
window's link, read, closed, and the main window shut off from the mouse
while it is open.

Real mouse and key input goes through xdotool on the harness's own display;
the probe's posted clicks would reach a disabled window and prove nothing
about what a person can do.

Run from the repository root after the 32-bit MinGW build in build/win32:
    python3 tests/e2e/test_usage_window.py -v
"""

import shutil
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import harness  # noqa: E402
from harness import MAIN_TITLE  # noqa: E402

LOADING = "载入中..."
BROWSE = "浏览"
PICKER_TITLE = "请选择CS1.6游戏主目录"
USAGE_LINK = "使用说明"
USAGE_TITLE = "说明"
CLOSE = "关闭"
MINIMIZE = "最小化"
VALID = "游戏目录正确"
INVALID = "游戏目录不正确"
USAGE_TEXTS = (
    "测试版本： CS1.6 3248\r\n\r\n创作不易，有能力可自愿性支持下",
    "Brisca By：Orvek\r\n",
    "\r\nicon by Tarvik",
)

USAGE_SIZE = (521, 564)
WS_CAPTION = 0x00C00000
WS_THICKFRAME = 0x00040000
# A point this far below a window's top edge lies in its painted title strip.
TITLE_STRIP_Y = 12

COVER_DEADLINE = 20
STATUS_DEADLINE = 20
START_DEADLINE = 30
EXIT_DEADLINE = 30
# How long a click that must do nothing is given to do something anyway:
# the same click opens the picker well within this when the window is enabled.
NOTHING_HAPPENS_SECONDS = 4

GAME_FOLDER = "反恐 精英"


def loaded_dlls(program):
    """The DLLs mapped into the running program, lower-case, read from the
    Linux process that maps its exe (a 64-bit program is started apart from
    the launcher, so the launched process need not be it)."""
    for maps_file in Path("/proc").glob("[0-9]*/maps"):
        try:
            maps = maps_file.read_text()
        except OSError:  # gone, or not ours to read
            continue
        if str(program.exe) in maps:
            return {line.rsplit("/", 1)[-1].lower() for line in maps.splitlines() if line.lower().endswith(".dll")}
    raise LookupError(f"no process maps {program.exe}")


def centre(rect):
    left, top, right, bottom = rect
    return (left + right) // 2, (top + bottom) // 2


def inside(point, rect):
    return rect[0] <= point[0] < rect[2] and rect[1] <= point[1] < rect[3]


class Steps:
    """What a person does to the program, for a harness.ProgramTestCase."""

    # -- looking -----------------------------------------------------------

    @staticmethod
    def main(tree):
        return tree.top(MAIN_TITLE)

    @staticmethod
    def usage_windows(tree):
        return tree.tops(title=USAGE_TITLE, visible=True)

    @staticmethod
    def pickers(tree):
        return tree.tops(title=PICKER_TITLE, cls=harness.DIALOG_CLASS)

    @staticmethod
    def status(tree):
        found = [c for c in tree.controls(Steps.main(tree), visible=True) if c["text"] in (VALID, INVALID)]
        if len(found) != 1:
            raise LookupError(f"{len(found)} visible status labels")
        return found[0]["text"]

    def launch(self, program):
        program.start(self.scratch)
        return self.h.wait_until(
            lambda t: t if not t.control(self.main(t), LOADING)["visible"] else None,
            START_DEADLINE + COVER_DEADLINE, "the main window with its cover lifted")

    def wait_main_enabled(self, enabled):
        return self.h.wait_until(
            lambda t: t if self.main(t)["enabled"] == enabled else None,
            STATUS_DEADLINE, f"the main window to report enabled={enabled}")

    def wait_status(self, expected):
        return self.h.wait_until(lambda t: t if self.status(t) == expected else None,
                                 STATUS_DEADLINE, f"the status {expected!r}")

    # -- real input ----------------------------------------------------------

    def xdo(self, *args):
        if not shutil.which("xdotool"):
            self.fail("xdotool is not installed (tools/deps.sh installs it)")
        r = subprocess.run(["xdotool", *map(str, args)], env=self.h.wine.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        if r.returncode != 0:
            raise harness.HarnessError("xdotool %s exited %d: %s" % (
                " ".join(map(str, args)), r.returncode, r.stderr.decode(errors="replace").strip()))
        return r.stdout.decode("utf-8", "replace")

    def real_click(self, point):
        self.xdo("mousemove", point[0], point[1], "click", 1)

    def drag(self, start, end):
        self.xdo("mousemove", start[0], start[1], "mousedown", 1,
                 "mousemove", (start[0] + end[0]) // 2, (start[1] + end[1]) // 2,
                 "mousemove", end[0], end[1], "mouseup", 1)

    def park_pointer(self):
        """Out of every window, so that no button shows its hover look."""
        self.xdo("mousemove", 1023, 767)

    def x_windows(self, title):
        """The shown X windows whose name is exactly title."""
        found = []
        for xid in self.xdo("search", "--onlyvisible", "--name", ".").split():
            try:
                if self.xdo("getwindowname", xid).rstrip("\n") == title:
                    found.append(xid)
            except harness.HarnessError:
                pass  # gone between the search and the question
        return found

    def wait_keyboard_focus(self, title):
        """Waits until keys typed on the real keyboard go to the window titled title."""
        def focused(tree):
            windows = self.x_windows(title)
            if len(windows) != 1:
                raise LookupError(f"{len(windows)} shown X windows named {title!r}")
            return self.xdo("getwindowfocus").strip() == windows[0]
        self.h.wait_until(focused, START_DEADLINE, f"the keyboard focus on {title!r}")

    # -- doing ---------------------------------------------------------------

    def choose(self, folder):
        tree = self.wait_main_enabled(True)
        self.h.click_text(self.main(tree)["hwnd"], BROWSE)
        picker = self.h.wait_folder_picker(PICKER_TITLE, self.main(tree)["pid"], START_DEADLINE)
        winpath = self.h.wine.windows_path(folder)
        self.h.choose_folder(picker, winpath)
        return winpath

    def close_program(self, program):
        tree = self.h.tree()
        self.h.probe.click(tree.control(self.main(tree), CLOSE, visible=True)["hwnd"])
        self.assertEqual(program.wait_exit(EXIT_DEADLINE), 0, "exit code after closing")


class UsageWindowTest(Steps, harness.ProgramTestCase):

    def open_usage(self):
        tree = self.wait_main_enabled(True)
        self.h.click_text(self.main(tree)["hwnd"], USAGE_LINK)
        return self.h.wait_window(USAGE_TITLE, START_DEADLINE)

    def wait_usage_closed(self, usage, how):
        self.h.wait_gone(usage["hwnd"], EXIT_DEADLINE, f"the {how} to close the usage window")
        return self.wait_main_enabled(True)

    def check_usage_window(self, tree, usage):
        main = self.main(tree)
        left, top, right, bottom = usage["rect"]
        self.assertEqual((right - left, bottom - top), USAGE_SIZE, "outer size of the usage window")
        self.assertEqual(usage["owner"], main["hwnd"], "the usage window is not owned by the main window")
        self.assertEqual(usage["style"] & (WS_CAPTION | WS_THICKFRAME), 0,
                         "the usage window has a system caption or sizing border")
        self.assertFalse(main["enabled"], f"the main window takes input under the usage window\n{tree.summary()}")
        for text in USAGE_TEXTS:
            labels = tree.controls(usage, text=text, visible=True)
            self.assertEqual(len(labels), 1, f"shown labels reading {text!r}\n{tree.summary()}")
        close = tree.control(usage, CLOSE)
        self.assertTrue(close["visible"] and close["enabled"], harness.describe(close))
        self.assertEqual(tree.controls(usage, MINIMIZE), [], "the usage window has a minimize button")

    def close_by_button(self, usage):
        self.h.click_text(usage["hwnd"], CLOSE)

    def close_by_escape(self, usage):
        self.wait_keyboard_focus(USAGE_TITLE)
        self.xdo("key", "Escape")

    def test_link_opens_one_usage_window_with_its_texts_and_button_or_escape_closes_it(self):
        program = self.install()
        self.launch(program)
        tree = self.wait_status(INVALID)  # the first page settled
        self.park_pointer()
        self.h.screenshot("main-window-artwork", self.main(tree)["rect"])

        first_rect = None
        for how, close in (("close button", self.close_by_button), ("Escape", self.close_by_escape)):
            with self.subTest(closed_by=how):
                usage = self.open_usage()
                tree = self.h.tree()
                self.check_usage_window(tree, tree.top_by_hwnd(usage["hwnd"]))
                if first_rect is None:
                    first_rect = usage["rect"]
                    self.h.screenshot("usage-window", usage["rect"])
                else:
                    self.assertEqual(usage["rect"], first_rect, "the usage window opened again elsewhere")

                # The link pressed again behind the usage window (a posted
                # click passes the disabled main window) must not open a
                # second one. Its click is queued before the closing input,
                # so once the window is gone a second one would be showing.
                self.h.probe.click(tree.control(self.main(tree), USAGE_LINK)["hwnd"])
                close(usage)
                tree = self.wait_usage_closed(usage, how)
                self.assertEqual([harness.describe(w) for w in tree.tops(title=USAGE_TITLE)], [],
                                 "a second usage window opened while the first was open")
        self.close_program(program)

    def test_the_image_codec_waits_for_the_donation_picture_and_accessibility_for_a_screen_reader(self):
        program = self.install()
        self.launch(program)
        self.wait_status(INVALID)  # the first page settled, its pictures drawn
        later = {"windowscodecs.dll", "oleacc.dll", "oleaut32.dll"}
        self.assertEqual(loaded_dlls(program) & later, set(), "loaded for the main window")
        usage = self.open_usage()
        self.h.wait_until(lambda t: "windowscodecs.dll" in loaded_dlls(program) or None, START_DEADLINE,
                          "the image codec to load for the donation picture")
        self.close_by_button(usage)
        self.wait_usage_closed(usage, "close button")
        self.close_program(program)

    def test_main_window_takes_no_clicks_but_keeps_judging_the_folder_while_usage_window_is_open(self):
        game = self.folder(GAME_FOLDER)
        (game / "cstrike.exe").write_bytes(b"")
        program = self.install()
        self.launch(program)
        self.choose(game)
        self.wait_status(VALID)

        usage = self.open_usage()
        tree = self.h.tree()
        browse_at = centre(tree.control(self.main(tree), BROWSE, visible=True)["rect"])
        # The usage window opens over the main window; moved aside by its
        # title strip, it leaves the browse button where a click can reach it.
        grip = (usage["rect"][0] + 150, usage["rect"][1] + TITLE_STRIP_Y)
        shift = tree.control(self.main(tree), BROWSE)["rect"][2] + 20 - usage["rect"][0]
        self.drag(grip, (grip[0] + shift, grip[1]))
        tree = self.h.wait_until(
            lambda t: t if not inside(browse_at, t.top(USAGE_TITLE)["rect"]) else None,
            STATUS_DEADLINE, "the usage window to be dragged off the browse button")

        self.real_click(browse_at)
        deadline = time.monotonic() + NOTHING_HAPPENS_SECONDS
        while time.monotonic() < deadline:
            tree = self.h.tree()
            self.assertEqual([harness.describe(w) for w in self.pickers(tree)], [],
                             "a click on the disabled main window opened the picker")
            self.assertFalse(self.main(tree)["enabled"], "the main window is enabled under the usage window")
            self.assertEqual(len(self.usage_windows(tree)), 1, f"the usage window went\n{tree.summary()}")
            time.sleep(harness.POLL_INTERVAL)

        (game / "cstrike.exe").unlink()
        tree = self.wait_status(INVALID)
        self.assertEqual(len(self.usage_windows(tree)), 1,
                         "the usage window closed before the status followed the folder")

        self.close_by_button(usage)
        tree = self.wait_usage_closed(usage, "close button")
        # The same real click that did nothing reaches the button now.
        self.real_click(browse_at)
        picker = self.h.wait_folder_picker(PICKER_TITLE, self.main(tree)["pid"], START_DEADLINE)
        self.h.cancel_folder_picker(picker)
        self.wait_main_enabled(True)
        self.close_program(program)


if __name__ == "__main__":
    unittest.main(verbosity=2)
