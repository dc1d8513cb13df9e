#!/usr/bin/env python3
"""The main window of the real exe under Wine, used as a person would use it:
started from a folder, looked at, clicked, given a folder through the
system folder picker, closed.

Run from the repository root after the 32-bit MinGW build in build/win32:
    python3 tests/e2e/test_main_window.py -v
"""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import harness  # noqa: E402
from harness import MAIN_TITLE  # noqa: E402

LOADING = "载入中..."
FIRST_PAGE = "拦截流氓"
SECOND_PAGE = "服务器搜索修复（可连老外）"
PROMPT = "请选择CS1.6游戏主目录"
PICKER_TITLE = "请选择CS1.6游戏主目录"
BROWSE = "浏览"
STATUS_AT_START = "1"
INVALID = "游戏目录不正确"
VALID = "游戏目录正确"
START_INTERCEPTION = "启动拦截"
AGREEMENT_TITLE = "修复协议"
AGREE = "同意修复"
AGREEMENT_CLOSING = "当您点选下方“同意修复”键即视为同意并接受本协议。"
MINIMIZE = "最小化"
CLOSE = "关闭"
STATUSES = (STATUS_AT_START, INVALID, VALID)

MAIN_SIZE = (282, 313)
WS_CAPTION = 0x00C00000
WS_THICKFRAME = 0x00040000
ES_READONLY = 0x0800

# The cover stays for four seconds from start-up. It cannot lift before the
# program was even launched plus that time; the margin covers timer jitter.
COVER_SECONDS = 4.0
COVER_EARLIEST = COVER_SECONDS - 0.5
# How long after the window first shows the cover must be gone.
COVER_DEADLINE = 8.0
# The status is judged once a second; this allows for a loaded machine.
STATUS_DEADLINE = 20
START_DEADLINE = 30
EXIT_DEADLINE = 30

# A game folder as players have them: Chinese name, blank inside.
GAME_FOLDER = "反恐 精英"


def gbk(text):
    return text.encode("gbk")


class MainWindowTest(harness.ProgramTestCase):

    # -- looking at the main window -----------------------------------------

    @staticmethod
    def main(tree):
        return tree.top(MAIN_TITLE)

    @staticmethod
    def cover_label(tree, main):
        return tree.control(main, LOADING)

    @staticmethod
    def path_box(tree, main):
        """The edit box on the browse button's row, left of it."""
        browse = tree.control(main, BROWSE, visible=True)
        left, top, _, bottom = browse["rect"]
        middle = (top + bottom) / 2
        boxes = [c for c in tree.controls(main, visible=True)
                 if "edit" in c["class"].lower() and c["rect"][2] <= left
                 and c["rect"][1] <= middle <= c["rect"][3]]
        if len(boxes) != 1:
            raise LookupError(f"{len(boxes)} edit boxes left of {BROWSE!r}")
        return boxes[0]

    @staticmethod
    def status(tree, main):
        found = [c for c in tree.controls(main, visible=True) if c["text"] in STATUSES]
        if len(found) != 1:
            raise LookupError(f"{len(found)} visible status labels")
        return found[0]

    def launch(self, program, cwd):
        """Starts the program and returns the first listing that shows its window."""
        program.start(cwd)
        return self.h.wait_until(
            lambda tree: tree if tree.tops(title=MAIN_TITLE, visible=True) else None,
            START_DEADLINE, "the main window to show")

    def wait_cover_lifted(self, timeout=COVER_SECONDS + COVER_DEADLINE):
        return self.h.wait_until(
            lambda tree: tree if not self.cover_label(tree, self.main(tree))["visible"] else None,
            timeout, f"the label {LOADING!r} to disappear")

    def wait_status(self, expected, timeout=STATUS_DEADLINE):
        return self.h.wait_until(
            lambda tree: tree if self.status(tree, self.main(tree))["text"] == expected else None,
            timeout, f"the status {expected!r}")

    def wait_path_box(self, expected, timeout=STATUS_DEADLINE):
        return self.h.wait_until(
            lambda tree: tree if self.path_box(tree, self.main(tree))["text"] == expected else None,
            timeout, f"the path box to show {expected!r}")

    def screenshot(self, name, tree):
        self.h.screenshot(name, self.main(tree)["rect"])

    # -- doing things --------------------------------------------------------

    def open_picker(self):
        """Clicks the browse button once the window takes clicks again, and
        returns the folder picker it opens. The picker showing also proves
        that every earlier click's handler has finished."""
        main = self.h.wait_until(
            lambda tree: (lambda m: m if m["enabled"] else None)(self.main(tree)),
            START_DEADLINE, "the main window to be enabled")
        self.h.click_text(main["hwnd"], BROWSE)
        return self.h.wait_folder_picker(PICKER_TITLE, main["pid"], START_DEADLINE)

    def choose(self, folder):
        winpath = self.h.wine.windows_path(folder)
        self.h.choose_folder(self.open_picker(), winpath)
        return winpath

    def close_and_wait(self, program):
        tree = self.h.tree()
        self.h.probe.click(tree.control(self.main(tree), CLOSE, visible=True)["hwnd"])
        self.assertEqual(program.wait_exit(EXIT_DEADLINE), 0, "exit code after closing")

    # -- the tests -----------------------------------------------------------

    def test_loading_cover_shows_first_and_lifts_after_about_four_seconds(self):
        program = self.install()
        self.launch(program, self.scratch)
        # The root paints the first frame; the label's own window follows a
        # few milliseconds later. The first listing that holds it:
        first = self.h.wait_until(lambda tree: tree if any(
            c["text"] == LOADING for c in tree.controls(self.main(tree))) else None,
            START_DEADLINE, f"the label {LOADING!r} as a window")
        self.screenshot("main-loading", first)

        self.assertTrue(self.cover_label(first, self.main(first))["visible"],
                        f"{LOADING!r} is not shown when the window first appears "
                        f"({first.finished - program.launched:.1f} s after launch)\n{first.summary()}")

        seen = []

        def lifted(tree):
            seen.append(tree)
            return tree if not self.cover_label(tree, self.main(tree))["visible"] else None

        gone = self.h.wait_until(lifted, COVER_DEADLINE, f"the label {LOADING!r} to disappear")

        # Whatever a listing shows held at some moment before it finished;
        # the cover must still have been there in every listing that finished
        # before it could legitimately lift.
        for tree in seen:
            if tree.finished - program.launched < COVER_EARLIEST:
                self.assertTrue(self.cover_label(tree, self.main(tree))["visible"],
                                f"the cover was gone {tree.finished - program.launched:.1f} s "
                                f"after launch\n{tree.summary()}")
        self.assertGreaterEqual(gone.finished - program.launched, COVER_EARLIEST,
                                f"the cover lifted too early\n{gone.summary()}")

        main = self.main(gone)
        for text in (FIRST_PAGE, SECOND_PAGE, PROMPT, BROWSE):
            self.assertTrue(gone.control(main, text)["visible"], f"{text!r} is not shown after loading")
        self.close_and_wait(program)

    def test_main_window_is_a_borderless_fixed_size_window_with_its_own_buttons(self):
        program = self.install()
        self.launch(program, self.scratch)
        tree = self.wait_cover_lifted()
        main = self.main(tree)

        left, top, right, bottom = main["rect"]
        self.assertEqual((right - left, bottom - top), MAIN_SIZE, "outer size of the main window")
        self.assertEqual(main["owner"], 0, "the main window is owned by another window")
        self.assertEqual(main["style"] & (WS_CAPTION | WS_THICKFRAME), 0,
                         "the main window has a system caption or sizing border")
        for text in (MINIMIZE, CLOSE, FIRST_PAGE, SECOND_PAGE):
            control = tree.control(main, text)
            self.assertTrue(control["visible"] and control["enabled"], f"{text!r}: {harness.describe(control)}")

        box = self.path_box(tree, main)
        self.assertEqual(box["text"], "", "the path box at the first start")
        if box["class"].lower() == "edit":
            self.assertTrue(box["style"] & ES_READONLY, "a person can type into the path box")
        self.close_and_wait(program)

    def test_minimize_button_minimizes_the_window(self):
        program = self.install()
        self.launch(program, self.scratch)
        # The window may show before its title strip's buttons do.
        minimize = self.h.wait_until(lambda t: t.control(self.main(t), MINIMIZE, visible=True), START_DEADLINE,
                                     "the minimize button")
        self.h.probe.click(minimize["hwnd"])
        self.h.wait_until(lambda t: self.main(t)["iconic"], STATUS_DEADLINE, "the window to be minimized")
        self.h.probe.close(self.main(self.h.tree())["hwnd"])
        self.assertEqual(program.wait_exit(EXIT_DEADLINE), 0)

    def test_status_follows_the_chosen_folder_and_the_folder_is_stored(self):
        # Each step changes the status, so that every expected state is seen
        # coming rather than merely still there.
        def empty_file(folder):
            (folder / "cstrike.exe").write_bytes(b"")

        def nothing(folder):
            (folder / "cstrike.ex").write_bytes(b"")  # a near miss is not the game

        def folder_named_like_the_game(folder):
            (folder / "cstrike.exe").mkdir()

        steps = [
            (GAME_FOLDER, empty_file, VALID),
            ("没有 游戏", nothing, INVALID),
            ("目录 cstrike", folder_named_like_the_game, VALID),
        ]

        program = self.install()
        self.launch(program, self.scratch)
        tree = self.wait_cover_lifted()
        tree = self.wait_status(INVALID)
        main = self.main(tree)
        self.assertEqual(self.path_box(tree, main)["text"], "")
        self.assertFalse(tree.control(main, START_INTERCEPTION)["visible"],
                         f"{START_INTERCEPTION!r} shows before any game folder was chosen")
        self.screenshot("main-first-page-incorrect", tree)

        for name, make, expected in steps:
            with self.subTest(folder=name, status=expected):
                folder = self.folder(name)
                make(folder)
                winpath = self.choose(folder)
                self.wait_path_box(winpath)
                tree = self.wait_status(expected)
                if expected == VALID:
                    # The window shows the status and the button one after
                    # the other, and the probe may read between the two.
                    tree = self.h.wait_until(
                        lambda t: t if t.control(self.main(t), START_INTERCEPTION)["visible"] else None,
                        STATUS_DEADLINE, f"{START_INTERCEPTION!r} to show after a game folder was chosen")
                self.assertEqual(self.stored_bytes(program), gbk(winpath),
                                 "sc.ini must hold the path in the ANSI code page, nothing else")
                if name == GAME_FOLDER:
                    self.screenshot("main-first-page-correct", tree)
        self.close_and_wait(program)

    def test_stored_folder_comes_back_at_the_next_start_from_any_working_folder(self):
        game = self.folder(GAME_FOLDER)
        (game / "cstrike.exe").write_bytes(b"")
        program = self.install()
        self.launch(program, self.scratch)
        self.wait_cover_lifted()
        winpath = self.choose(game)
        self.wait_path_box(winpath)
        self.close_and_wait(program)
        stored = self.stored_bytes(program)
        self.assertEqual(stored, gbk(winpath))

        for where, cwd in (("the program's folder", program.install_dir),
                           ("another folder", self.folder("elsewhere"))):
            with self.subTest(started_from=where):
                try:
                    self.launch(program, cwd)
                    self.wait_cover_lifted()
                    self.wait_path_box(winpath)
                    self.wait_status(VALID)
                    self.close_and_wait(program)
                    self.assertEqual(self.stored_bytes(program), stored, "sc.ini changed by a start")
                finally:
                    self.stop_program(program)

    def test_cancelling_the_picker_keeps_path_and_stored_file(self):
        game = self.folder(GAME_FOLDER)
        (game / "cstrike.exe").write_bytes(b"")
        program = self.install()
        self.launch(program, self.scratch)
        self.wait_cover_lifted()

        def cancel_changes_nothing(expected_box):
            before = program.store_file.stat() if program.store_file.exists() else None
            before_bytes = program.store_file.read_bytes() if before else None
            self.h.cancel_folder_picker(self.open_picker())
            # The next picker opens only after the cancelled click was handled.
            picker = self.open_picker()
            tree = self.h.tree()
            self.assertEqual(self.path_box(tree, self.main(tree))["text"], expected_box)
            if before is None:
                self.assertFalse(program.store_file.exists(), "sc.ini written on cancel")
            else:
                after = program.store_file.stat()
                self.assertEqual(program.store_file.read_bytes(), before_bytes, "sc.ini changed on cancel")
                self.assertEqual(after.st_mtime_ns, before.st_mtime_ns, "sc.ini rewritten on cancel")
            self.h.cancel_folder_picker(picker)

        with self.subTest(case="nothing chosen yet"):
            cancel_changes_nothing("")
        winpath = self.choose(game)
        self.wait_path_box(winpath)
        with self.subTest(case="a folder chosen before"):
            cancel_changes_nothing(winpath)
        self.close_and_wait(program)

    def test_second_page_shows_the_agreement(self):
        program = self.install()
        self.launch(program, self.scratch)
        tree = self.wait_cover_lifted()
        main = self.main(tree)
        self.h.click_text(main["hwnd"], SECOND_PAGE)

        def agreement_shown(tree):
            main = self.main(tree)
            group = tree.control(main, AGREEMENT_TITLE, visible=True)
            tree.control(main, AGREE, within=group, visible=True)
            texts = [c for c in tree.controls(main, within=group, visible=True) if AGREEMENT_CLOSING in c["text"]]
            return tree if texts and not tree.control(main, BROWSE)["visible"] else None

        tree = self.h.wait_until(agreement_shown, STATUS_DEADLINE, "the agreement on the second page")
        self.screenshot("main-second-page", tree)

        self.h.click_text(main["hwnd"], FIRST_PAGE)
        self.h.wait_until(
            lambda t: t.control(self.main(t), BROWSE)["visible"]
            and not t.control(self.main(t), AGREEMENT_TITLE)["visible"],
            STATUS_DEADLINE, "the first page again")
        self.close_and_wait(program)

    def test_closing_exits_with_code_zero(self):
        def close_button(tree):
            self.h.probe.click(tree.control(self.main(tree), CLOSE, visible=True)["hwnd"])

        def close_message(tree):
            self.h.probe.close(self.main(tree)["hwnd"])

        for how, close in (("close button", close_button), ("WM_CLOSE", close_message)):
            with self.subTest(how=how):
                program = self.install(f"install-{len(self.programs)}")
                try:
                    self.launch(program, self.scratch)
                    close(self.wait_cover_lifted())
                    self.assertEqual(program.wait_exit(EXIT_DEADLINE), 0)
                    self.assertEqual(self.h.tree().tops(title=MAIN_TITLE), [],
                                     "a main window outlived the program")
                finally:
                    self.stop_program(program)


if __name__ == "__main__":
    unittest.main(verbosity=2)
