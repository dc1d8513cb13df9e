#!/usr/bin/env python3
"""The interception on the first page: once started, the game's hijacked menu
resource is deleted at once and then again every second, whatever state it
comes back in, silently.

Run from the repository root after the 32-bit MinGW build in build/win32:
    python3 tests/e2e/test_interception.py -v
"""

import contextlib
import os
import sys
import unittest
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import harness  # noqa: E402
from harness import DIALOG_CLASS  # noqa: E402
# The steps on a game folder are the same as for the repair.
from test_repair import (GAME_FOLDER, PICKER_TITLE, STATUS_DEADLINE, VALID,  # noqa: E402
                         GameFolderSteps, HeldFile, make_writable_and_remove, snapshot)

INVALID = "游戏目录不正确"
START = "启动拦截"
NOTICE = "拦截已挂载，请勿关闭本程序"
HINT = "提示：部分流氓服务器较为歹毒，如进入游戏仍自动进入，手动点击一次“取消”即可正常搜索服务器。"

RESOURCE = Path("cstrike_schinese") / "resource"
MENU = RESOURCE / "GameMenu.res"
MENU_BYTES = b'"GameMenu"\r\n{\r\n\t"1"\r\n\t{\r\n\t\t"command" "engine connect 1.2.3.4"\r\n\t}\r\n}\r\n'
# Files beside the menu that must survive the interception.
NEIGHBOURS = {
    RESOURCE / "TrackerScheme.res": b'"Scheme"\r\n{\r\n}\r\n',
    RESOURCE / "cstrike_schinese.txt": "\ufeff\"lang\"".encode("utf-16-le"),
}

# The menu is deleted every second; this allows for a loaded machine.
GONE_DEADLINE = 15


@dataclass
class Comeback:
    """How the menu comes back while the interception runs."""
    name: str
    attributes: str = ""         # Windows attributes it comes back with: "rhs"
    held: bool = False           # held open by another program for a while
    folder_removed: bool = False  # its folder vanishes for a while first


COMEBACKS = [
    Comeback("recreated"),
    Comeback("read-only", attributes="r"),
    Comeback("hidden", attributes="h"),
    Comeback("system", attributes="s"),
    Comeback("read-only hidden system", attributes="rhs"),
    Comeback("held open by another program", held=True),
    Comeback("resource folder removed", folder_removed=True),
]


class InterceptionTest(GameFolderSteps, harness.ProgramTestCase):

    # -- watching --------------------------------------------------------------

    def wait(self, fn, timeout, what):
        """wait_until that fails at once on a message box or a dead program:
        the interception must never produce either."""
        def checked(tree):
            for w in tree.tops(cls=DIALOG_CLASS, pid=self.pid, visible=True):
                if w["title"] != PICKER_TITLE:
                    self.fail(f"a message box appeared while {what}\n{tree.summary()}")
            if self.program.exited():
                self.fail(f"the program ended (code {self.program.process.returncode}) while {what}")
            return fn(tree)
        return self.h.wait_until(checked, timeout, what)

    def wait_gone(self, path, what):
        self.wait(lambda t: not path.exists(), GONE_DEADLINE, f"{what} to be deleted")

    def shown(self, tree, text):
        return bool(self.visible(tree, text))

    # -- steps -----------------------------------------------------------------

    def game_folder(self, name=GAME_FOLDER, menu=True):
        game = self.folder(name)
        (game / "cstrike.exe").write_bytes(b"MZ")
        self.make_resource(game)
        if menu:
            (game / MENU).write_bytes(MENU_BYTES)
        return game

    @staticmethod
    def make_resource(game):
        (game / RESOURCE).mkdir(parents=True, exist_ok=True)
        for path, content in NEIGHBOURS.items():
            (game / path).write_bytes(content)

    def start(self, game):
        self.program, _ = self.launch_with_game_folder(game)
        tree = self.wait_visible(START)
        self.pid = self.main(tree)["pid"]
        for text in (NOTICE, HINT):
            self.assertFalse(self.shown(tree, text), f"{text!r} shows before the interception started")

    def click_start(self):
        """Clicks the button and returns the first listing after it was handled."""
        tree = self.h.tree()
        self.h.click_text(self.main(tree)["hwnd"], START)
        return self.wait(lambda t: t if self.shown(t, NOTICE) else None, STATUS_DEADLINE,
                         "the notice to show after the click")

    def click_again_and_see_the_button_return(self, game):
        """Clicks the button once more and sees it hidden and back at the next
        valid check. The folder is made invalid around the click: the button
        would otherwise come back within a second, too fast to be seen gone.
        Takes a few ticks, each one a chance for the interception to act."""
        exe = game / "cstrike.exe"
        exe.unlink()
        self.wait(lambda t: self.shown(t, INVALID), STATUS_DEADLINE, "the status to say the folder is wrong")
        self.h.click_text(self.main(self.h.last_tree)["hwnd"], START)
        self.wait(lambda t: not self.shown(t, START), STATUS_DEADLINE, f"{START!r} to hide after the click")
        exe.write_bytes(b"MZ")
        self.wait(lambda t: self.shown(t, VALID) and self.shown(t, START), STATUS_DEADLINE,
                  f"{START!r} to come back at the next valid check")

    def bring_back(self, game, comeback=Comeback("plain")):
        """Puts the menu in place in one step, attributes already set, so that
        the interception never sees it half made."""
        staging = self.folder("staging")
        staged = staging / MENU.name
        staged.write_bytes(MENU_BYTES)
        if comeback.attributes:
            self.set_attributes(self.h.wine.windows_path(staging) + "\\" + MENU.name, comeback.attributes)
        held = HeldFile(self.h.wine, self.h.wine.windows_path(staging) + "\\" + MENU.name) \
            if comeback.held else contextlib.nullcontext()
        with held:
            # Wine keeps the sharing with the file, not its name.
            os.replace(staged, game / MENU)
            if comeback.held:
                self.click_again_and_see_the_button_return(game)
                self.assertEqual((game / MENU).read_bytes(), MENU_BYTES,
                                 "the menu was changed or deleted while another program held it")

    # -- the tests -------------------------------------------------------------

    def test_started_with_the_menu_there_deletes_it_at_once_and_whenever_it_comes_back(self):
        game = self.game_folder()
        self.start(game)
        tree = self.click_start()
        self.assertFalse((game / MENU).exists(), "the menu was still there once the click was handled")
        self.assertTrue(self.shown(tree, HINT), f"{HINT!r} is not shown after the click")
        self.h.screenshot("interception-first-page-running", self.main(tree)["rect"])
        baseline = snapshot(game)

        for comeback in COMEBACKS:
            with self.subTest(comeback=comeback.name):
                if comeback.folder_removed:
                    make_writable_and_remove(game / RESOURCE)
                    self.click_again_and_see_the_button_return(game)
                    self.assertFalse((game / RESOURCE).exists(), "the removed resource folder came back")
                    self.make_resource(game)
                self.bring_back(game, comeback)
                self.wait_gone(game / MENU, "the menu")
                self.assertEqual(snapshot(game), baseline, "more than the menu changed in the game folder")

    def test_started_without_the_menu_changes_nothing_and_keeps_watching(self):
        game = self.game_folder(menu=False)
        self.start(game)
        before = snapshot(game)
        tree = self.click_start()
        self.assertTrue(self.shown(tree, HINT), f"{HINT!r} is not shown after the click")
        self.assertEqual(snapshot(game), before, "the click changed the game folder")
        # A menu deleted later shows that the interception ticks on.
        self.bring_back(game)
        self.wait_gone(game / MENU, "the menu")
        self.assertEqual(snapshot(game), before, "the interception changed the game folder")

    def test_interception_follows_the_folder_chosen_later(self):
        first = self.game_folder("第一 游戏", menu=False)
        second = self.game_folder("第二 游戏", menu=False)
        self.start(first)
        self.click_start()
        self.choose(second)
        # Once a tick has deleted the new folder's menu, the old one's must
        # have been left alone by that same tick.
        (first / MENU).write_bytes(MENU_BYTES)
        self.bring_back(second)
        self.wait_gone(second / MENU, "the menu in the folder chosen later")
        self.assertEqual((first / MENU).read_bytes(), MENU_BYTES,
                         "the menu of the folder chosen before was deleted")


if __name__ == "__main__":
    unittest.main(verbosity=2)
