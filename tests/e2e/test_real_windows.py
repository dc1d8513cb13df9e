#!/usr/bin/env python3
"""What players meet on real Windows, as far as Wine can show it: a game in
Program Files whose files Windows redirects into the VirtualStore, a menu
that the game holds open, failures that say what to do, DLLs planted beside
the program, a second start, and a start from inside an archive.

Run from the repository root after a MinGW build in build/win:
    python3 tests/e2e/test_real_windows.py -v
"""

import collections
import os
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import harness  # noqa: E402
from harness import DIALOG_CLASS, MAIN_TITLE, MESSAGE_TEXT_ID  # noqa: E402
from test_repair import (AGREE, BOX_DEADLINE, LOADING, MESSAGE_TITLE, NEW_LIST, OLD_LIST,  # noqa: E402
                         REPAIR, REPAIR_POSSIBLE, REPAIRED, SECOND_PAGE, SERVER_LIST, START_DEADLINE,
                         STATUS_DEADLINE, GameFolderSteps, HeldFile, make_writable_and_remove, snapshot)

START = "启动拦截"
NOTICE = "拦截已挂载，请勿关闭本程序"
NOTICE_FILE_IN_USE = "拦截未生效：文件被游戏占用"
NOTICE_NEEDS_ADMIN = "拦截未生效：需要管理员权限"
NOTICE_FOLDER_IN_PLACE = "拦截未生效：同名的是文件夹"
MENU = Path("cstrike_schinese") / "resource" / "GameMenu.res"
MENU_BYTES = b'"GameMenu"\r\n{\r\n}\r\n'
MINIMIZE = "最小化"
CLOSE = "关闭"

FAILURE_START = "修复失败，未能写入文件：\r\n"
ADVICE_ACCESS_DENIED = "建议：先关闭本程序，再右键本程序选“以管理员身份运行”；或把游戏移出 Program Files 文件夹。"
ADVICE_HELD = "建议：文件正被游戏（或其他程序）占用，请先退出游戏，再试一次。"
TWIN_READ_BY_GAME = "游戏正常运行时读取这个副本。若以管理员身份运行游戏，游戏读取的是原文件"
ADVICE_NO_CONFIG = "建议：所选文件夹中没有 platform\\config 文件夹，请确认选择的是游戏主目录。"
OLD_FILE_KEPT = "原文件未作改动。"
ARCHIVE_WARNING = "本程序正在压缩包的临时文件夹中运行："
EXTRACT_FIRST = "请先把本程序解压到一个单独的文件夹"

OK_GREEN = (0x28, 0xAE, 0x79)
ERROR_RED = (0xDD, 0x13, 0x07)

# Three failed ticks a second apart, on a loaded machine.
WARNING_DEADLINE = 30
EXIT_DEADLINE = 30

# Non-KnownDLLs that a downloaded archive could carry and that the program,
# or what it loads after start-up, would look for: the image decoders and
# the shell's property system.
PLANTED = ("gdiplus", "windowscodecs", "msimg32", "propsys")


class ImmutableFile:
    """Marks a file immutable on the Linux side for the time of a block:
    Wine then refuses to replace or delete it as access denied, the way
    Windows refuses a file one may not write. Needs CAP_LINUX_IMMUTABLE;
    the test is skipped where that is missing."""

    def __init__(self, test, path):
        self.test, self.path = test, path

    def _chattr(self, flag):
        return subprocess.run(["chattr", flag, str(self.path)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=30)

    def __enter__(self):
        done = self._chattr("+i")
        if done.returncode != 0:
            self.test.skipTest(f"cannot make a file immutable here: {done.stderr.decode(errors='replace')}")
        return self

    def __exit__(self, *exc):
        self._chattr("-i")
        return False


def rgb_pixels(png):
    """The picture's pixels as (r, g, b) tuples, read through ImageMagick."""
    raw = subprocess.run(["convert", str(png), "-depth", "8", "rgb:-"], check=True,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw) - 2, 3)]


def pe_machine(path):
    """The machine a PE file is built for: 0x14c for x86, 0x8664 for x64."""
    data = Path(path).read_bytes()[:4096]
    header = int.from_bytes(data[0x3C:0x40], "little")
    if data[:2] != b"MZ" or data[header:header + 4] != b"PE\0\0":
        raise harness.HarnessError(f"{path} is not a PE file")
    return int.from_bytes(data[header + 4:header + 6], "little")


def near(pixel, colour, tolerance=40):
    return sum(abs(a - b) for a, b in zip(pixel, colour)) <= tolerance


class RealWindowsTest(GameFolderSteps, harness.ProgramTestCase):

    # -- the prefix's own folders ----------------------------------------------

    def prefix_folder(self, variable):
        """A folder of the prefix's Windows user, as a Linux path."""
        code, out, _ = self.h.wine.run(["cmd", "/c", f"echo %{variable}%"])
        windows = out.decode("utf-8", "replace").strip()
        if code != 0 or not windows or "%" in windows:
            raise harness.HarnessError(f"the prefix has no %{variable}%: {windows!r}")
        code, out, _ = self.h.wine.run(["winepath", "-u", windows])
        path = Path(out.decode("utf-8", "replace").strip())
        if code != 0 or not path.is_dir():
            raise harness.HarnessError(f"%{variable}% = {windows!r} is no folder here: {path}")
        return path

    def prefix_scratch(self, parent, name):
        """A fresh folder inside the prefix, removed after the test."""
        folder = parent / f"{name}-{os.getpid()}"
        make_writable_and_remove(folder)
        self.addCleanup(make_writable_and_remove, folder)
        return folder

    def protected_game(self):
        """A game in Program Files (x86) and the place of its VirtualStore copy."""
        name = "HalvornTest"
        game = self.prefix_scratch(self.prefix_folder("ProgramFiles(x86)"), name)
        store = self.prefix_scratch(self.prefix_folder("LOCALAPPDATA") / "VirtualStore" / "Program Files (x86)",
                                    name)
        (game / SERVER_LIST.parent).mkdir(parents=True)
        (game / MENU.parent).mkdir(parents=True)
        (game / "cstrike.exe").write_bytes(b"MZ")
        (game / SERVER_LIST).write_bytes(OLD_LIST)
        return game, store

    # -- watching ----------------------------------------------------------------

    def main_window(self, tree=None):
        return self.main(tree or self.h.tree())

    def no_box(self, tree, pid, what):
        for w in tree.tops(cls=DIALOG_CLASS, pid=pid, visible=True):
            self.fail(f"a message box appeared while {what}: {harness.describe(w)}\n{tree.summary()}")

    def box_has_icon(self, box_hwnd):
        tree = self.h.tree()
        return any(c.get("icon") and c["visible"] for c in tree.controls(tree.top_by_hwnd(box_hwnd), cls="Static"))

    def repair_and_read_box(self, screenshot=None):
        """Presses the repair button: (text, has an icon)."""
        tree = self.h.wait_until(
            lambda t: t if (lambda b: b and b["enabled"])(self.visible(t, REPAIR)) else None,
            STATUS_DEADLINE, f"{REPAIR!r} to be enabled")
        main = self.main(tree)
        self.h.probe.click(self.visible(tree, REPAIR)["hwnd"])
        hwnd, title, text = self.h.wait_message_box(main["pid"], BOX_DEADLINE)
        self.assertEqual(title, MESSAGE_TITLE)
        icon = self.box_has_icon(hwnd)
        if screenshot:
            self.h.screenshot(screenshot, self.h.last_tree.top_by_hwnd(hwnd)["rect"])
        self.h.press_message_box_ok(hwnd, BOX_DEADLINE)
        return text, icon

    def open_repair_page(self):
        tree = self.h.tree()
        self.h.click_text(self.main(tree)["hwnd"], SECOND_PAGE)
        tree = self.wait_visible(AGREE)
        self.h.click_text(self.main(tree)["hwnd"], AGREE)
        self.wait_visible(REPAIR_POSSIBLE)

    def notice_colour_share(self, name, colour):
        """Share of the notice's tinted text pixels whose hue is the colour's
        (red: red above green and blue; green: green above red), from a
        screenshot. Smoothed edges blend into the white page but keep the hue."""
        tree = self.h.tree()
        notice = self.visible(tree, NOTICE) or self.visible(tree, NOTICE_FILE_IN_USE)
        self.assertIsNotNone(notice, "no interception notice shows")
        png = self.h.screenshot(name, notice["rect"])
        ink = [p for p in rgb_pixels(png) if max(p) - min(p) > 40]
        self.assertTrue(ink, f"the notice {notice['text']!r} shows no coloured text at all")
        if colour == ERROR_RED:
            return sum(r > max(g, b) for r, g, b in ink) / len(ink)
        return sum(g > r for r, g, b in ink) / len(ink)

    # -- the tests ----------------------------------------------------------------

    def test_repair_of_a_game_in_program_files_reaches_the_copy_the_game_reads(self):
        game, store = self.protected_game()
        program, winpath = self.launch_with_game_folder(game)
        self.assertTrue(winpath.lower().startswith("c:\\program files (x86)\\"), winpath)
        store_winpath = self.h.wine.windows_path(store)
        self.open_repair_page()

        with self.subTest("the game folder is writable and a copy exists"):
            (store / SERVER_LIST.parent).mkdir(parents=True)
            (store / SERVER_LIST).write_bytes(OLD_LIST)
            text, icon = self.repair_and_read_box()
            self.assertEqual(text, REPAIRED)
            self.assertFalse(icon, "the success box has an icon")
            self.assertEqual((game / SERVER_LIST).read_bytes(), NEW_LIST)
            self.assertEqual((store / SERVER_LIST).read_bytes(), NEW_LIST, "the copy the game reads")

        with self.subTest("the game file may not be replaced and no copy exists yet"):
            make_writable_and_remove(store)
            (game / SERVER_LIST).write_bytes(OLD_LIST)
            before = snapshot(game)
            # An immutable file: Wine refuses its replacement as access
            # denied with nobody holding it, as a protected folder does on
            # Windows.
            with ImmutableFile(self, game / SERVER_LIST):
                text, icon = self.repair_and_read_box(screenshot="real-windows-repair-into-virtual-store")
            self.assertTrue(text.startswith(REPAIRED), f"the repair reached the copy but says {text!r}")
            for path in (winpath + "\\platform\\config\\MasterServers.vdf",
                         store_winpath + "\\platform\\config\\MasterServers.vdf"):
                self.assertIn(path, text, "the message must name both files")
            self.assertIn(TWIN_READ_BY_GAME, text, "the message must say which game reads the copy")
            self.assertFalse(icon, "the box says the repair worked, yet has a warning icon")
            self.assertEqual((store / SERVER_LIST).read_bytes(), NEW_LIST, "the copy made in the VirtualStore")
            self.assertEqual(snapshot(game), before, "the game folder changed although it could not be written")

        with self.subTest("the game holds its file"):
            make_writable_and_remove(store)
            (game / SERVER_LIST).write_bytes(OLD_LIST)
            before = snapshot(game)
            # Under Wine, as on Windows, a rename over a held file is refused
            # as access denied; it must not count as a lack of rights.
            with HeldFile(self.h.wine, winpath + "\\platform\\config\\MasterServers.vdf"):
                text, icon = self.repair_and_read_box(screenshot="real-windows-repair-held-in-program-files")
            self.assertNotIn("已修复", text)
            self.assertIn(ADVICE_HELD, text, "the message must say that the game holds the file")
            self.assertTrue(icon, "a failure box without the warning icon")
            self.assertFalse(store.exists(), "a copy was written although the game holds its own file")
            self.assertEqual(snapshot(game), before, "the game folder changed, or a temporary file stayed")
        self.stop_program(program)

    def test_interception_deletes_the_virtual_store_copy_of_the_menu(self):
        game, store = self.protected_game()
        (game / MENU).write_bytes(MENU_BYTES)
        (store / MENU.parent).mkdir(parents=True)
        (store / MENU).write_bytes(MENU_BYTES)
        program, _ = self.launch_with_game_folder(game)
        tree = self.wait_visible(START)
        pid = self.main(tree)["pid"]
        self.h.click_text(self.main(tree)["hwnd"], START)

        def both_gone(tree):
            self.no_box(tree, pid, "the menus were deleted")
            return not (game / MENU).exists() and not (store / MENU).exists()
        self.h.wait_until(both_gone, STATUS_DEADLINE, "the menu and its VirtualStore copy to be deleted")
        (store / MENU).write_bytes(MENU_BYTES)
        self.h.wait_until(both_gone, STATUS_DEADLINE, "the copy made again to be deleted")
        self.stop_program(program)

    def test_notice_turns_red_while_the_game_holds_the_menu_and_green_once_it_is_gone(self):
        game = self.folder("反恐 精英")
        (game / "cstrike.exe").write_bytes(b"MZ")
        (game / MENU.parent).mkdir(parents=True)
        (game / MENU).write_bytes(MENU_BYTES)
        program, winpath = self.launch_with_game_folder(game)
        tree = self.wait_visible(START)
        pid = self.main(tree)["pid"]

        def notice(text):
            def shown(tree):
                self.no_box(tree, pid, f"waiting for the notice {text!r}")
                return tree if self.visible(tree, text) else None
            return shown

        with HeldFile(self.h.wine, winpath + "\\cstrike_schinese\\resource\\GameMenu.res"):
            self.h.click_text(self.main(tree)["hwnd"], START)
            self.h.wait_until(notice(NOTICE), STATUS_DEADLINE, "the notice after the click")
            self.h.wait_until(notice(NOTICE_FILE_IN_USE), WARNING_DEADLINE,
                              "the notice to say the game holds the menu")
            self.assertGreater(self.notice_colour_share("real-windows-interception-failing", ERROR_RED), 0.9,
                               "the failing notice is not red")
            self.assertEqual((game / MENU).read_bytes(), MENU_BYTES)
        self.h.wait_until(notice(NOTICE), WARNING_DEADLINE, "the notice to return once the menu could go")
        self.assertFalse((game / MENU).exists(), "the menu is still there")
        self.assertGreater(self.notice_colour_share("real-windows-interception-working", OK_GREEN), 0.9,
                           "the working notice is not green")
        self.stop_program(program)

    def test_notice_asks_for_administrator_rights_only_when_the_menu_may_not_be_deleted(self):
        game = self.folder("反恐 精英")
        (game / "cstrike.exe").write_bytes(b"MZ")
        (game / MENU.parent).mkdir(parents=True)
        (game / MENU).write_bytes(MENU_BYTES)
        program, _ = self.launch_with_game_folder(game)
        tree = self.wait_visible(START)
        pid = self.main(tree)["pid"]

        def notice(text):
            def shown(tree):
                self.no_box(tree, pid, f"waiting for the notice {text!r}")
                return tree if self.visible(tree, text) else None
            return shown

        # Nobody holds it; it may not be deleted (immutable on the Linux
        # side), as a file written by a game run as administrator.
        with ImmutableFile(self, game / MENU):
            self.h.click_text(self.main(tree)["hwnd"], START)
            self.h.wait_until(notice(NOTICE_NEEDS_ADMIN), WARNING_DEADLINE,
                              "the notice to say administrator rights are needed")
            self.assertIsNone(self.visible(self.h.tree(), NOTICE_FILE_IN_USE))
        self.h.wait_until(notice(NOTICE), WARNING_DEADLINE, "the notice to return once the menu could go")
        self.assertFalse((game / MENU).exists())
        self.stop_program(program)

    def test_a_folder_in_the_menus_place_is_named_as_such_and_kept(self):
        game = self.folder("反恐 精英")
        (game / "cstrike.exe").write_bytes(b"MZ")
        (game / MENU).mkdir(parents=True)
        (game / MENU / "inside.txt").write_bytes(b"kept")
        program, _ = self.launch_with_game_folder(game)
        tree = self.wait_visible(START)
        self.h.click_text(self.main(tree)["hwnd"], START)
        self.wait_visible(NOTICE_FOLDER_IN_PLACE, WARNING_DEADLINE)
        self.assertIsNone(self.visible(self.h.tree(), NOTICE_NEEDS_ADMIN))
        self.assertEqual((game / MENU / "inside.txt").read_bytes(), b"kept")
        # No menu file to read either: nothing for the health check to count,
        # and no advice about rights.
        self.assertEqual([c["text"] for c in self.h.tree().controls(self.main(self.h.tree()))
                          if c["text"].startswith("流氓体检")], ["流氓体检"])
        self.h.screenshot("real-windows-interception-folder-in-place")
        self.stop_program(program)

    def test_failure_box_warns_and_advises_and_speaks_of_the_old_file_only_when_there_was_one(self):
        game = self.folder("反恐 精英")
        (game / "cstrike.exe").write_bytes(b"MZ")
        (game / SERVER_LIST.parent).mkdir(parents=True)
        program, winpath = self.launch_with_game_folder(game)
        self.open_repair_page()
        file = winpath + "\\platform\\config\\MasterServers.vdf"

        target = game / SERVER_LIST
        for old in (OLD_LIST, None):
            with self.subTest(old_file=old is not None):
                if old is None:
                    # No file to leave alone: the folder it belongs in is gone.
                    make_writable_and_remove(target.parent)
                    text, icon = self.repair_and_read_box()
                    advice = ADVICE_NO_CONFIG
                else:
                    target.write_bytes(old)
                    # A file that may not be written (immutable on the Linux
                    # side): access denied, the advice to run as
                    # administrator.
                    with ImmutableFile(self, target):
                        text, icon = self.repair_and_read_box(screenshot="real-windows-failure-box")
                    advice = ADVICE_ACCESS_DENIED
                    self.assertEqual(target.read_bytes(), old)
                self.assertTrue(icon, "a failure box without the warning icon")
                self.assertTrue(text.startswith(FAILURE_START + file + "\r\n原因："), text)
                self.assertRegex(text, r"\(错误代码 \d+\)\r\n", "the system's code is missing")
                self.assertIn("\r\n" + advice, text, "no line of advice, or the wrong one")
                self.assertEqual(text.endswith("\r\n" + OLD_FILE_KEPT), old is not None, text)
        self.stop_program(program)

    def test_a_brief_hold_is_waited_out_and_a_long_one_named(self):
        game = self.folder("反恐 精英")
        (game / "cstrike.exe").write_bytes(b"MZ")
        (game / SERVER_LIST.parent).mkdir(parents=True)
        program, winpath = self.launch_with_game_folder(game)
        self.open_repair_page()
        file = winpath + "\\platform\\config\\MasterServers.vdf"
        target = game / SERVER_LIST

        with self.subTest("an antivirus looks at the list for 300 ms"):
            target.write_bytes(OLD_LIST)
            # The click lands while the list is held or just after it is
            # let go; either way the repair must go through. That the file
            # layer waits out a hold it meets is shown in the Wine platform
            # tests, where the hold surely comes first.
            with HeldFile(self.h.wine, file, milliseconds=300):
                text, icon = self.repair_and_read_box()
            self.assertEqual(text, REPAIRED)
            self.assertEqual(target.read_bytes(), NEW_LIST)
            self.assertEqual(sorted(p.name for p in target.parent.iterdir()), [target.name],
                             "a temporary file was left behind")

        with self.subTest("the game holds the list for 5 s"):
            target.write_bytes(OLD_LIST)
            with HeldFile(self.h.wine, file, milliseconds=5000):
                text, icon = self.repair_and_read_box()
            self.assertNotIn("已修复", text)
            self.assertIn(ADVICE_HELD, text)
            self.assertTrue(icon)
            self.assertEqual(target.read_bytes(), OLD_LIST)
            self.assertEqual(sorted(p.name for p in target.parent.iterdir()), [target.name],
                             "a temporary file was left behind")
        self.stop_program(program)

    def test_a_game_folder_past_the_path_limit_works_end_to_end(self):
        # Windows needs the long form past 260 characters; Wine does not,
        # so this shows that nothing on the way cuts or breaks such a path.
        # winepath itself stops at 260 characters: the Windows path is
        # joined here from the scratch folder's.
        game, winpath = self.scratch / "games", self.h.wine.windows_path(self.scratch) + "\\games"
        while len(winpath) < 300:
            name = "Counter-Strike 1.6 " + "x" * 30
            game, winpath = game / name, winpath + "\\" + name
        (game / SERVER_LIST.parent).mkdir(parents=True)
        (game / MENU.parent).mkdir(parents=True)
        (game / "cstrike.exe").write_bytes(b"MZ")
        (game / SERVER_LIST).write_bytes(OLD_LIST)
        (game / MENU).write_bytes(MENU_BYTES)
        self.assertGreater(len(winpath + "\\cstrike_schinese\\resource\\GameMenu.res"), 260)

        program = self.install()
        program.store_file.write_bytes(winpath.encode("gbk"))
        program.start(self.scratch)
        tree = self.wait_visible(START, timeout=START_DEADLINE + STATUS_DEADLINE)
        self.assertIsNotNone(self.visible(tree, "游戏目录正确"), "the status is not green")
        pid = self.main(tree)["pid"]
        self.h.click_text(self.main(tree)["hwnd"], START)

        def menu_gone(tree):
            self.no_box(tree, pid, "the interception ran on a long path")
            return not (game / MENU).exists()
        self.h.wait_until(menu_gone, STATUS_DEADLINE, "the menu under the long path to be deleted")
        (game / MENU).write_bytes(MENU_BYTES)
        self.h.wait_until(menu_gone, STATUS_DEADLINE, "the menu written again to be deleted again")
        self.wait_visible(NOTICE)

        self.open_repair_page()
        text, icon = self.repair_and_read_box(screenshot="real-windows-long-path-repaired")
        self.assertEqual(text, REPAIRED)
        self.assertEqual((game / SERVER_LIST).read_bytes(), NEW_LIST)
        self.assertEqual(sorted(p.name for p in (game / SERVER_LIST).parent.iterdir()), [SERVER_LIST.name])
        self.stop_program(program)

    def test_second_start_brings_the_first_window_back_and_exits_with_code_zero(self):
        program = self.install()
        program.start(self.scratch)
        # The window may show before its title strip's buttons do.
        minimize = self.h.wait_until(
            lambda t: self.main(t)["visible"] and t.control(self.main(t), MINIMIZE, visible=True), START_DEADLINE,
            "the main window and its minimize button")
        main = self.main(self.h.last_tree)
        self.h.probe.click(minimize["hwnd"])
        self.h.wait_until(lambda t: self.main(t)["iconic"], STATUS_DEADLINE, "the window to be minimized")

        with open(self.scratch / "second.log", "ab") as log:
            second = self.h.wine.popen([program.exe], cwd=self.scratch, log=log)
            try:
                code = second.wait(timeout=EXIT_DEADLINE)
            except subprocess.TimeoutExpired:
                second.kill()
                second.wait(timeout=EXIT_DEADLINE)
                self.fail("the second start did not end")
        self.assertEqual(code, 0, "exit code of the second start")

        def restored_in_front(tree):
            mains = tree.tops(title=MAIN_TITLE)
            self.assertEqual(len(mains), 1, f"more than one main window\n{tree.summary()}")
            w = mains[0]
            return w if w["visible"] and not w["iconic"] and w["foreground"] else None
        front = self.h.wait_until(restored_in_front, STATUS_DEADLINE,
                                  "the first window restored and in front")
        self.assertEqual(front["pid"], main["pid"], "the window in front is not the first program's")
        self.assertFalse(program.exited(), "the first program ended")
        self.h.screenshot("real-windows-second-start", front["rect"])
        self.h.probe.close(front["hwnd"])
        self.assertEqual(program.wait_exit(EXIT_DEADLINE), 0)

    def test_start_from_the_temporary_folder_says_once_to_extract_first(self):
        unpacked = self.prefix_scratch(self.prefix_folder("TEMP"), "Rar$EXa.halvorn")
        program = harness.Program(self.h, unpacked)
        self.programs.append(program)
        program.start(self.scratch)
        hwnd, title, text = self.h.wait_message_box(self.main_pid(), START_DEADLINE)
        tree = self.h.last_tree
        box = tree.top_by_hwnd(hwnd)
        self.assertEqual(title, MESSAGE_TITLE)
        self.assertIn(ARCHIVE_WARNING, text)
        self.assertIn(EXTRACT_FIRST, text)
        self.assertIn(self.h.wine.windows_path(unpacked).lower(), text.lower(), "the box names no folder")
        self.assertEqual(box["owner"], self.main(tree)["hwnd"], "the box is not owned by the main window")
        self.h.screenshot("real-windows-run-from-archive", box["rect"])
        self.h.press_message_box_ok(hwnd, BOX_DEADLINE)

        # The program goes on as usual: the cover lifts, and no second box.
        pid = self.main(self.h.tree())["pid"]

        def lifted(tree):
            self.no_box(tree, pid, "the program went on after the warning")
            return not tree.control(self.main(tree), LOADING)["visible"]
        self.h.wait_until(lifted, START_DEADLINE, f"{LOADING!r} to disappear")
        self.stop_program(program)

    def main_pid(self):
        tree = self.h.wait_until(lambda t: t.tops(title=MAIN_TITLE) or None, START_DEADLINE, "the main window")
        return tree[0]["pid"]

    def test_dlls_planted_beside_the_program_are_not_loaded(self):
        program = self.install()
        planted = harness.probe_exe().parent / "planted.dll"
        if not planted.is_file():
            raise harness.HarnessError(f"planted.dll is missing at {planted}: build the MinGW build first")
        # A DLL of the other architecture is passed over however it is
        # named, and would make this test pass for nothing.
        if pe_machine(planted) != pe_machine(program.exe):
            raise harness.HarnessError(f"{planted} and {program.exe} are built for different machines: "
                                       "run the tests of the build the program comes from")
        for name in PLANTED:
            shutil.copy2(planted, program.install_dir / f"{name}.dll")
        env = dict(self.h.wine.env)
        # Native first for these names: Wine would otherwise always use its
        # own and never look beside the program.
        env["WINEDLLOVERRIDES"] += ";" + ",".join(PLANTED) + "=n,b"
        program._log = open(program.install_dir / "wine.log", "ab")
        program.process = subprocess.Popen(["wine", str(program.exe)], env=env, cwd=str(self.scratch),
                                           stdin=subprocess.DEVNULL, stdout=program._log, stderr=program._log)

        def shown(tree):
            if program.exited():
                self.fail(f"the program ended with code {program.process.returncode}")
            main = self.main(tree)
            return tree if main["visible"] and not tree.control(main, LOADING)["visible"] else None
        def loaded():
            return sorted(p.name for p in program.install_dir.glob("*.loaded"))
        try:
            tree = self.h.wait_until(shown, START_DEADLINE + 10, "the main window with its cover lifted")
        except AssertionError:
            self.assertEqual(loaded(), [], "DLLs planted beside the program were loaded, and it did not start")
            raise
        main = self.main(tree)
        self.assertEqual(loaded(), [], "DLLs planted beside the program were loaded")

        # The artwork still comes from the system's own decoders: the title
        # strip's buttons carry drawn glyphs, not just the strip's colour.
        png = self.h.screenshot("real-windows-planted-dlls", main["rect"])
        left, top, right, _ = main["rect"]
        width = right - left
        pixels = rgb_pixels(png)

        def at(x, y):
            return pixels[y * width + x]
        strip = collections.Counter(at(x, y) for x in range(width // 2, width - 64) for y in range(2, 28))
        ground = strip.most_common(1)[0][0]
        for text in (MINIMIZE, CLOSE):
            l, t, r, b = tree.control(main, text)["rect"]
            drawn = sum(not near(at(x - left, y - top), ground)
                        for x in range(l, r) for y in range(t, b))
            self.assertGreater(drawn, 20, f"the {text!r} button shows no picture")
        self.stop_program(program)


if __name__ == "__main__":
    unittest.main(verbosity=2)
