#!/usr/bin/env python3
"""The three steps of the players' guide, walked as a player walks them, with
a game where players keep it (C:\\Games, not a scratch folder), so the
pictures the guide shows are what a player sees: choose the folder, start
the interception, repair the server list; and the repair's failure while
the game holds the list. Each step is checked on screen and
on disk; tools/docs-screenshots.sh copies the pictures into docs/.

Run from the repository root after the 32-bit MinGW build in build/win32:
    python3 tests/e2e/test_guide.py -v
"""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import harness  # noqa: E402
from test_repair import (AGREE, BOX_DEADLINE, MESSAGE_TITLE, NEW_LIST, OLD_LIST, REPAIR,  # noqa: E402
                         REPAIR_POSSIBLE, REPAIRED, SECOND_PAGE, SERVER_LIST, GameFolderSteps, HeldFile,
                         make_writable_and_remove)

START_INTERCEPTION = "启动拦截"
INTERCEPTION_ACTIVE = "拦截已挂载，请勿关闭本程序"
MENU = Path("cstrike_schinese") / "resource" / "GameMenu.res"
MENU_BYTES = b'"GameMenu"\r\n{\r\n\t"1"\r\n\t{\r\n\t\t"label" "ad"\r\n\t}\r\n}\r\n'
GAME_NAME = "反恐精英CS1.6"
HELD_ADVICE = "建议：文件正被游戏（或其他程序）占用，请先退出游戏，再试一次。"
DELETE_DEADLINE = 20


class PlayersGuideTest(GameFolderSteps, harness.ProgramTestCase):

    def game_in_drive_c(self):
        """C:\\Games\\<name> in the tests' prefix, laid out like the game."""
        game = self.h.wine.prefix / "drive_c" / "Games" / GAME_NAME
        make_writable_and_remove(game)
        self.addCleanup(make_writable_and_remove, game)
        (game / SERVER_LIST.parent).mkdir(parents=True)
        (game / MENU.parent).mkdir(parents=True)
        (game / "cstrike.exe").write_bytes(b"MZ")
        (game / SERVER_LIST).write_bytes(OLD_LIST)
        (game / MENU).write_bytes(MENU_BYTES)
        return game

    def main_rect(self, tree=None):
        return self.main(tree or self.h.tree())["rect"]

    def wait_file_gone(self, path):
        self.h.wait_until(lambda t: not path.exists(), DELETE_DEADLINE, f"{path.name} to be deleted")

    def test_choose_the_folder_start_the_interception_and_repair_the_server_list(self):
        game = self.game_in_drive_c()
        program, winpath = self.launch_with_game_folder(game)
        self.assertEqual(winpath, "C:\\Games\\" + GAME_NAME)
        self.h.screenshot("guide-1-folder", self.main_rect())

        # Step 2: the interception deletes the ad menu at once, and again when
        # the game writes it back.
        tree = self.wait_visible(START_INTERCEPTION)
        self.h.probe.click(self.visible(tree, START_INTERCEPTION)["hwnd"])
        tree = self.wait_visible(INTERCEPTION_ACTIVE)
        self.wait_file_gone(game / MENU)
        (game / MENU).write_bytes(MENU_BYTES)
        self.wait_file_gone(game / MENU)
        self.h.screenshot("guide-2-interception", self.main_rect())

        # Step 3: agree, repair, read the confirmation.
        self.h.click_text(self.main(self.h.tree())["hwnd"], SECOND_PAGE)
        tree = self.wait_visible(AGREE)
        self.h.click_text(self.main(tree)["hwnd"], AGREE)
        tree = self.h.wait_until(
            lambda t: t if (lambda b: b and b["enabled"])(self.visible(t, REPAIR)) and
            self.visible(t, REPAIR_POSSIBLE) else None, BOX_DEADLINE, f"{REPAIR!r} to be enabled")
        self.h.screenshot("guide-3-agreement", self.main_rect(tree))
        main = self.main(tree)
        self.h.probe.click(self.visible(tree, REPAIR)["hwnd"])
        hwnd, title, text = self.h.wait_message_box(main["pid"], BOX_DEADLINE)
        self.assertEqual((title, text), (MESSAGE_TITLE, REPAIRED))
        box = self.h.last_tree.top_by_hwnd(hwnd)["rect"]
        window = self.main_rect(self.h.last_tree)
        both = [min(box[0], window[0]), min(box[1], window[1]), max(box[2], window[2]), max(box[3], window[3])]
        self.h.screenshot("guide-3-repaired", both)
        self.h.press_message_box_ok(hwnd, BOX_DEADLINE)
        self.assertEqual((game / SERVER_LIST).read_bytes(), NEW_LIST)

        # The guide's failure picture: the game holds the list while the
        # player repairs.
        (game / SERVER_LIST).write_bytes(OLD_LIST)
        with HeldFile(self.h.wine, winpath + "\\platform\\config\\MasterServers.vdf"):
            tree = self.h.tree()
            self.h.probe.click(self.visible(tree, REPAIR)["hwnd"])
            hwnd, title, text = self.h.wait_message_box(main["pid"], BOX_DEADLINE)
            self.assertEqual(title, MESSAGE_TITLE)
            self.assertIn(HELD_ADVICE, text)
            self.assertIn("C:\\Games\\" + GAME_NAME + "\\platform\\config\\MasterServers.vdf", text)
            self.assertNotIn("已修复", text)
            self.h.screenshot("guide-repair-failed", self.h.last_tree.top_by_hwnd(hwnd)["rect"])
            self.h.press_message_box_ok(hwnd, BOX_DEADLINE)
        self.assertEqual((game / SERVER_LIST).read_bytes(), OLD_LIST)
        self.assertEqual(sorted(p.name for p in (game / SERVER_LIST).parent.iterdir()), [SERVER_LIST.name],
                         "a temporary file was left beside the list")

        tree = self.h.tree()
        self.h.probe.click(tree.control(self.main(tree), "关闭", visible=True)["hwnd"])
        self.assertEqual(program.wait_exit(BOX_DEADLINE), 0, "exit code after closing")


if __name__ == "__main__":
    unittest.main()
