#!/usr/bin/env python3
"""The game folder given to the real exe under Wine by the other ways a
person has: a folder (or the game's exe, or a shortcut to it) dropped on
the window, and the folder picker opening where the path box points. And
what the path box shows of a path too long for it.

Drops come from the probe as the shell makes them (a DROPFILES block in
the program's memory, then WM_DROPFILES): no drag source exists in this
display that could start a real one.

Run from the repository root after a MinGW build in build/win:
    python3 tests/e2e/test_path_box.py -v
"""

import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import harness  # noqa: E402
from test_usage_window import (  # noqa: E402
    BROWSE, PICKER_TITLE, START_DEADLINE, STATUS_DEADLINE, Steps, centre)

MESSAGE_TITLE = "提示:"
# Long enough for any box: what matters, the game's own folder name, is at its end.
LONG_PARENT = "我的游戏/" + "/".join(["Counter-Strike 1.6 中文版 安装目录"] * 4)
GAME_FOLDER = "反恐 精英 CS16"
# A drop that is not taken must change nothing, in this long.
NOTHING_HAPPENS_SECONDS = 3


class PathBoxTest(Steps, harness.ProgramTestCase):

    def path_box(self, tree):
        """The edit box on the browse button's row, left of it."""
        main = self.main(tree)
        browse = tree.control(main, BROWSE, visible=True)
        row = centre(browse["rect"])[1]
        boxes = [c for c in tree.controls(main, visible=True) if "edit" in c["class"].lower()
                 and c["rect"][2] <= browse["rect"][0] and c["rect"][1] <= row <= c["rect"][3]]
        if len(boxes) != 1:
            raise LookupError(f"{len(boxes)} edit boxes left of {BROWSE!r}")
        return boxes[0]

    def wait_path(self, text, how):
        return self.h.wait_until(lambda t: t if self.path_box(t)["text"] == text else None,
                                 STATUS_DEADLINE, f"the path box to read {text!r} after {how}")

    def game(self, relative):
        folder = self.folder(relative)
        (folder / "cstrike.exe").write_bytes(b"")
        return folder

    def test_dropped_folder_or_game_exe_or_its_shortcut_is_taken_as_if_chosen_and_other_files_are_not(self):
        game = self.game(GAME_FOLDER)
        other = self.folder("别的 文件夹")
        (other / "readme.txt").write_bytes(b"")
        (other / "hl.exe").write_bytes(b"")
        win = self.h.wine.windows_path
        desktop = self.folder("桌面")
        self.h.probe.make_shortcut(win(desktop) + "\\反恐精英.lnk", win(game / "cstrike.exe"))
        self.h.probe.make_shortcut(win(desktop) + "\\说明.lnk", win(other / "readme.txt"))
        # (what is dropped, the folder taken or None)
        # Each folder taken differs from the one before, so nothing passes by staying put.
        cases = [
            ("a folder", [win(other)], win(other)),
            ("a shortcut to the game's exe", [win(desktop / "反恐精英.lnk")], win(game)),
            ("a text file", [win(other / "readme.txt")], None),
            ("a shortcut to a text file", [win(desktop / "说明.lnk")], None),
            ("several folders: the first counts", [win(other), win(game)], win(other)),
            ("the game's exe", [win(game / "cstrike.exe")], win(game)),
            ("another exe", [win(other / "hl.exe")], None),
        ]
        program = self.install()
        self.launch(program)
        for name, paths, taken in cases:
            with self.subTest(dropped=name):
                program.store_file.write_bytes(b"before")
                tree = self.h.tree()
                before = self.path_box(tree)["text"]
                self.h.probe.drop(self.main(tree)["hwnd"], *paths)
                if taken is None:
                    deadline = time.monotonic() + NOTHING_HAPPENS_SECONDS
                    while time.monotonic() < deadline:
                        tree = self.h.tree()
                        self.assertEqual(self.path_box(tree)["text"], before, "a drop that is no folder was taken")
                        time.sleep(harness.POLL_INTERVAL)
                    self.assertEqual(program.store_file.read_bytes(), b"before")
                else:
                    self.wait_path(taken, f"dropping {name}")
                    self.assertEqual(self.stored_bytes(program), taken.encode("gbk"))
                self.assertEqual(self.h.tree().tops(title=MESSAGE_TITLE), [], "a message box came up")
        self.close_program(program)

    def test_drop_is_refused_while_a_modal_window_has_the_input(self):
        game = self.game(GAME_FOLDER)
        program = self.install()
        tree = self.launch(program)
        self.h.click_text(self.main(tree)["hwnd"], BROWSE)
        picker = self.h.wait_folder_picker(PICKER_TITLE, self.main(tree)["pid"], START_DEADLINE)
        self.h.probe.drop(self.main(tree)["hwnd"], self.h.wine.windows_path(game))
        self.h.cancel_folder_picker(picker)
        tree = self.wait_main_enabled(True)
        deadline = time.monotonic() + NOTHING_HAPPENS_SECONDS
        while time.monotonic() < deadline:
            self.assertEqual(self.path_box(self.h.tree())["text"], "", "a drop behind the picker was taken")
            time.sleep(harness.POLL_INTERVAL)
        self.assertFalse(program.store_file.exists(), "a drop behind the picker was stored")
        self.close_program(program)

    def test_picker_opens_at_the_folder_in_the_path_box(self):
        game = self.game(GAME_FOLDER)
        (game / "cstrike_schinese").mkdir()
        program = self.install()
        tree = self.launch(program)
        winpath = self.choose(game)
        self.wait_path(winpath, "choosing the game folder")
        # A name typed into the picker is taken in the folder it shows.
        self.h.click_text(self.main(tree)["hwnd"], BROWSE)
        picker = self.h.wait_folder_picker(PICKER_TITLE, self.main(tree)["pid"], START_DEADLINE)
        self.h.choose_folder(picker, "cstrike_schinese")
        self.wait_path(winpath + "\\cstrike_schinese", "typing a subfolder's name in the picker")
        self.close_program(program)

    def test_long_path_shows_its_end_in_the_box_and_whole_in_the_tip(self):
        game = self.game(LONG_PARENT + "/" + GAME_FOLDER)
        program = self.install()
        tree = self.launch(program)
        self.h.probe.drop(self.main(tree)["hwnd"], self.h.wine.windows_path(game))
        winpath = self.h.wine.windows_path(game)
        tree = self.wait_path(winpath, "the drop")
        self.park_pointer()
        box = self.path_box(tree)
        view = self.h.probe.edit_view(box["hwnd"])
        self.assertEqual(view["length"], len(winpath))
        self.assertLess(view["first_x"], 0, f"the start of the path is in view, so its end cannot be: {view}")
        self.assertTrue(0 <= view["last_x"] < view["width"], f"the last character is out of view: {view}")

        self.xdo("mousemove", box["rect"][0] + 20, centre(box["rect"])[1])
        tip = self.h.wait_until(
            lambda t: [w for w in t.tops(cls="tooltips_class32", pid=self.main(t)["pid"], visible=True)],
            START_DEADLINE, "the tip over the path box")[0]
        self.assertEqual(tip["text"], winpath, "the tip shows the whole path")
        self.h.screenshot("path-box-long-path", [self.main(tree)["rect"][0], self.main(tree)["rect"][1],
                                                 max(self.main(tree)["rect"][2], tip["rect"][2]),
                                                 max(self.main(tree)["rect"][3], tip["rect"][3])])
        self.close_program(program)


if __name__ == "__main__":
    unittest.main(verbosity=2)
