#!/usr/bin/env python3
"""A first start with nothing stored and the game where players keep it
(C:\\Games, a drive's top folder and one below): the first page offers the
folder it found, and one click takes it, sc.ini written byte for byte as a
browse writes it. The offer's picture is the guide's.

Run from the repository root after the 32-bit MinGW build in build/win32:
    python3 tests/e2e/test_found_folder.py -v
"""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import harness  # noqa: E402
from test_repair import (COVER_DEADLINE, LOADING, START_DEADLINE, STATUS_DEADLINE, VALID,  # noqa: E402
                         GameFolderSteps, make_writable_and_remove)
from test_usage_window import BROWSE, INVALID, Steps  # noqa: E402

GAME_NAME = "反恐精英CS1.6"
FOUND = "找到游戏目录："
USE_FOUND = "使用找到的目录"


class FoundFolderTest(GameFolderSteps, Steps, harness.ProgramTestCase):

    def game_in_drive_c(self):
        game = self.h.wine.prefix / "drive_c" / "Games" / GAME_NAME
        make_writable_and_remove(game)
        self.addCleanup(make_writable_and_remove, game)
        game.mkdir(parents=True)
        (game / "cstrike.exe").write_bytes(b"MZ")
        (game / "cstrike_schinese").mkdir()
        return game

    def offer(self, tree):
        labels = [c for c in tree.controls(self.main(tree), visible=True) if c["text"].startswith(FOUND)]
        button = self.visible(tree, USE_FOUND)
        return (labels[0], button) if labels and button else None

    def test_the_offer_shows_and_one_click_takes_the_folder(self):
        game = self.game_in_drive_c()
        winpath = self.h.wine.windows_path(game)
        program = self.install()
        program.start(self.scratch)
        self.h.wait_until(lambda t: not t.control(self.main(t), LOADING)["visible"],
                          START_DEADLINE + COVER_DEADLINE, f"{LOADING!r} to disappear")
        tree = self.h.wait_until(lambda t: t if self.offer(t) else None, STATUS_DEADLINE, "the offer")
        label, button = self.offer(tree)
        self.assertEqual(label["text"], FOUND + winpath)
        self.assertEqual(self.visible(tree, INVALID)["text"], INVALID)
        self.assertFalse(program.store_file.exists(), "nothing is written before the click")
        # Told to a screen reader as the browse button is, by its caption.
        acc = self.h.probe.accessible(button["hwnd"])
        browse = self.h.probe.accessible(self.visible(tree, BROWSE)["hwnd"])
        self.assertEqual((acc["role"], acc["name"]), (browse["role"], USE_FOUND))
        self.park_pointer()
        self.h.screenshot("found-folder-offer", self.main(self.h.tree())["rect"])

        self.h.probe.click(button["hwnd"])
        self.wait_visible(winpath)
        tree = self.wait_visible(VALID)
        self.assertIsNone(self.offer(tree), "no offer beside a correct folder")
        self.assertEqual(program.store_file.read_bytes(), winpath.encode("gbk"))


if __name__ == "__main__":
    unittest.main()
