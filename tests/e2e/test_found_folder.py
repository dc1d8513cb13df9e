#!/usr/bin/env python3
"""A first start with nothing stored and the game where players keep it
(C:\\Games, a drive's top folder and one below): the first page offers the
folder it found, and one click takes it, sc.ini written byte for byte as a
browse writes it. The offer's picture is the guide's.

Run from the repository root after the 32-bit MinGW build in build/win32:
    python3 tests/e2e/test_found_folder.py -v
"""

import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import harness  # noqa: E402
from test_repair import (COVER_DEADLINE, LOADING, START_DEADLINE, STATUS_DEADLINE, VALID,  # noqa: E402
                         GameFolderSteps, make_writable_and_remove)
from test_usage_window import BROWSE, INVALID, Steps  # noqa: E402
import test_responsiveness  # noqa: E402  (not its test case by name: it would run here too)
from test_responsiveness import (ASSERTED_MS, BUDGET_MS, IDLE_CPU_AIM, IDLE_CPU_ASSERTED,  # noqa: E402
                                 cpu_seconds, linux_pid_of)

# From before the cover lifts until after the search: the search starts at
# the first check after the lift.
PING_MS = 9000
IDLE_WATCH_S = 5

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
        main = self.h.wait_until(lambda t: (lambda m: m if m["visible"] else None)(self.main(t)),
                                 START_DEADLINE, "the main window")
        pings = test_responsiveness.ResponsivenessTest.pings(self, main["hwnd"], PING_MS)
        self.h.wait_until(lambda t: not t.control(self.main(t), LOADING)["visible"],
                          START_DEADLINE + COVER_DEADLINE, f"{LOADING!r} to disappear")
        tree = self.h.wait_until(lambda t: t if self.offer(t) else None, STATUS_DEADLINE, "the offer")
        figures = pings()
        self.assertEqual(figures["unanswered"], 0, f"the window did not answer during the search: {figures}")
        if figures["worst_ms"] >= BUDGET_MS:
            print(f"  over the {BUDGET_MS} ms budget during the search (a busy machine?)", file=sys.stderr)
        self.assertLess(figures["worst_ms"], ASSERTED_MS, f"the window hung during the search: {figures}")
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

        # With the offer shown, at rest: one more question a second.
        proc = Path("/proc") / str(linux_pid_of(program))
        before = (cpu_seconds(proc), time.monotonic())
        time.sleep(IDLE_WATCH_S)  # a measuring window, not a wait for a state
        after = (cpu_seconds(proc), time.monotonic())
        idle = 100 * (after[0] - before[0]) / (after[1] - before[1])
        print(f"\n  CPU at rest with the offer shown: {idle:.2f} % (aim under {IDLE_CPU_AIM} %)", file=sys.stderr)
        self.assertLess(idle, IDLE_CPU_ASSERTED)

        self.h.probe.click(button["hwnd"])
        self.wait_visible(winpath)
        tree = self.wait_visible(VALID)
        self.assertIsNone(self.offer(tree), "no offer beside a correct folder")
        self.assertEqual(program.store_file.read_bytes(), winpath.encode("gbk"))


if __name__ == "__main__":
    unittest.main()
