#!/usr/bin/env python3
"""The health check as a player meets it: the footer link that counts what
the last scan found, the window that lists it with check boxes, cleaning
with a backup on disk, undo, a game in Program Files whose config Windows
keeps as a VirtualStore copy, a file the game holds open, a stock-shaped
game folder that raises no alarm, and the window at 100 % and 200 %. Every
state on screen is also checked on disk.

Run from the repository root after the 32-bit MinGW build in build/win32:
    python3 tests/e2e/test_health_check.py -v
"""

import json
import os
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import harness  # noqa: E402
from harness import DIALOG_CLASS, MAIN_TITLE  # noqa: E402
from test_display_scale import Picture  # noqa: E402
from test_repair import (BOX_DEADLINE, GAME_FOLDER, LOADING, MESSAGE_TITLE, START_DEADLINE,  # noqa: E402
                         STATUS_DEADLINE, GameFolderSteps, HeldFile, make_writable_and_remove, snapshot)

LINK = "流氓体检"
WINDOW_TITLE = "流氓体检"
COLUMNS = ["文件", "内容", "说明"]
CLEAN = "清理所选"
UNDO = "撤销上次清理"
COPY = "复制报告"
CLOSE = "关闭"
NOTHING_FOUND = "未发现流氓改动"
UNREADABLE = "无法读取"
QUIT_THE_GAME = "请先退出游戏"
# The summary line while the window's own work runs.
CHECKING = "正在体检，请稍候……"
CLEANING = "正在清理，请稍候……"
UNDOING = "正在撤销上次清理，请稍候……"
CLEANED = "已清理"
REPORT_COPIED = "报告已复制到剪贴板"
UNDO_REFUSED_ELEVATED = "本程序正以管理员身份运行，而普通程序也能改动以下备份文件夹"
UNDO_FROM_NORMAL_START = "请关闭本程序，以普通方式（不要“以管理员身份运行”）重新打开它，再点“撤销上次清理”。"
BACKUP = "备份"
BACKUP_RECORD = "备份记录.txt"  # what the folder holds, for the undo
AFTER = "清理后"  # the files as the cleaning left them, beside them as they were
PUT_BACK = "恢复所选"
PUTTING_BACK = "正在恢复所选，请稍候……"
UNDO_NOTE = "“撤销上次清理”将撤销 "
OTHER_FOLDERS = "以前选择的游戏文件夹还有未撤销的清理："
VIRTUAL_STORE = "（VirtualStore）"
ERROR_RED = (0xDD, 0x13, 0x07)
LINK_BLUE = (0x00, 0x00, 0xFF)

# Check boxes as the list view reports them.
NO_BOX, UNTICKED, TICKED = 0, 1, 2

VK_ESCAPE = 0x1B
SYSTEM_CLOSE_ID = 51
WINDOW_SIZE = (740, 400)

# A scan every 5 s while the interception runs; generous on a loaded machine.
SCAN_DEADLINE = 30
EXIT_DEADLINE = 30

# What rogue servers write, and the player's own lines around it that must
# stay byte for byte.
AUTOEXEC = Path("cstrike") / "autoexec.cfg"
AUTOEXEC_BYTES = b'echo "welcome"\r\nconnect 1.2.3.4:27015\r\nsensitivity "2.5"\r\n'
AUTOEXEC_CLEAN = b'echo "welcome"\r\nsensitivity "2.5"\r\n'
CONFIG = Path("cstrike") / "config.cfg"
CONFIG_BYTES = (b'// This file is overwritten whenever you change your user settings in the game.\r\n'
                b'unbindall\r\nbind "w" "+forward"\r\nbind "F1" "connect 5.6.7.8:27015"\r\n'
                b'bind "MOUSE1" "+attack"\r\n')
CONFIG_CLEAN = (b'// This file is overwritten whenever you change your user settings in the game.\r\n'
                b'unbindall\r\nbind "w" "+forward"\r\nbind "MOUSE1" "+attack"\r\n')
BROWSER = Path("platform") / "config" / "ServerBrowser.vdf"
BROWSER_BYTES = (b'"Filters"\r\n{\r\n\t"Favorites"\r\n\t{\r\n\t\t"server"\r\n\t\t{\r\n'
                 b'\t\t\t"name"\t\t"Rogue"\r\n\t\t\t"address"\t\t"9.9.9.9:27015"\r\n\t\t}\r\n\t}\r\n}\r\n')
MODULE = Path("hook.asi")
USERCONFIG = Path("cstrike") / "userconfig.cfg"
USERCONFIG_BYTES = b'bind "F2" "buy ak47"\nalias go "connect 7.7.7.7:27015"\n'
USERCONFIG_CLEAN = b'bind "F2" "buy ak47"\n'
KB_DEF = Path("cstrike") / "gfx" / "shell" / "kb_def.lst"
VALVE_AUTOEXEC = Path("valve") / "autoexec.cfg"
# The player's own, there before the interception starts: a connect to a
# public address, a finding the interception leaves to the player.
PLAYERS_CONNECT = b"connect 203.0.113.77\r\n"
# "已拦截 N 处流氓改动" on the first page once the interception took something out.
GUARDED = "已拦截 {} 处流氓改动"
# A write is taken out once it has stayed as it is for a check: within two
# seconds on a quiet machine; generous on a loaded one.
GUARD_DEADLINE = 20


def linked(count):
    return f"{LINK}（{count}）" if count else LINK


class HealthSteps(GameFolderSteps):
    """Looking at and working the health check from outside."""

    def game(self, parent=None, name=GAME_FOLDER, files=None):
        game = (parent or self.scratch) / name
        game.mkdir(parents=True, exist_ok=True)
        (game / "cstrike.exe").write_bytes(b"MZ")
        for relative, content in (files or {}).items():
            (game / relative).parent.mkdir(parents=True, exist_ok=True)
            (game / relative).write_bytes(content)
        return game

    def start_with(self, game):
        """Starts the program with the game folder already stored, as on a
        player's second day; returns it once the cover has lifted."""
        program = self.install()
        program.store_file.write_bytes(self.h.wine.windows_path(game).encode("gbk"))
        program.start(program.install_dir)
        self.h.wait_until(lambda t: not t.control(self.main(t), LOADING)["visible"], START_DEADLINE,
                          f"{LOADING!r} to disappear")
        return program

    def link(self, tree):
        found = [c for c in tree.controls(self.main(tree)) if c["text"].startswith(LINK)]
        if len(found) != 1:
            raise LookupError(f"{len(found)} controls starting {LINK!r}")
        return found[0]

    def wait_link(self, count, timeout=SCAN_DEADLINE):
        return self.h.wait_until(lambda t: self.link(t)["text"] == linked(count), timeout,
                                 f"the link to read {linked(count)!r}")

    def window(self, tree):
        return tree.top(WINDOW_TITLE, cls=None)

    def open_window(self):
        """Opens the window and returns it once its scan has reported: it
        opens at once and scans off the window's thread."""
        tree = self.h.tree()
        self.h.probe.click(self.link(tree)["hwnd"])
        window = self.h.wait_until(
            lambda t: next((w for w in t.tops(title=WINDOW_TITLE, visible=True)
                            if w["owner"] == self.main(t)["hwnd"]), None),
            START_DEADLINE, f"the window {WINDOW_TITLE!r} owned by the main window")
        self.wait_settled(window)
        return window

    def wait_settled(self, window):
        """Waits until the window says no work of its own is under way."""
        def settled(tree):
            top = tree.top_by_hwnd(window["hwnd"])
            return not tree.controls(top, CHECKING) and not tree.controls(top, CLEANING) \
                and not tree.controls(top, UNDOING) and not tree.controls(top, PUTTING_BACK)
        self.h.wait_until(settled, SCAN_DEADLINE, "the window's work to report")

    def list_view(self, tree, window):
        return tree.control(window, cls="SysListView32")

    def rows(self, window):
        tree = self.h.tree()
        raw = self.h.probe._call("listview", self.list_view(tree, window)["hwnd"])
        return json.loads(raw.decode("utf-8"))

    def wait_rows(self, window, count):
        def have(tree):
            listed = self.rows(window)
            return listed if len(listed["rows"]) == count else None
        return self.h.wait_until(have, BOX_DEADLINE, f"{count} rows in the list")

    def button(self, window, text):
        tree = self.h.tree()
        return tree.control(tree.top_by_hwnd(window["hwnd"]), text)

    def press(self, window, text):
        """Clicks the window's button; the title strip's own close button
        is also called 关闭, and is not the one meant."""
        def button(tree):
            found = [c for c in tree.controls(tree.top_by_hwnd(window["hwnd"]), text, visible=True)
                     if c["id"] != SYSTEM_CLOSE_ID]
            return found[0] if len(found) == 1 else None
        control = self.h.wait_until(button, BOX_DEADLINE, f"the button {text!r}")
        self.h.probe.click(control["hwnd"])
        return control

    def answer_box(self):
        """The program's message box: its text and whether it shows the
        warning icon; closes it."""
        hwnd, title, text = self.h.wait_message_box(self.main(self.h.tree())["pid"], BOX_DEADLINE)
        self.assertEqual(title, MESSAGE_TITLE)
        tree = self.h.tree()
        icons = [c for c in tree.controls(tree.top_by_hwnd(hwnd), cls="Static") if c.get("icon")]
        self.h.press_message_box_ok(hwnd)
        return text, bool(icons)

    def row_of(self, listed, relative):
        for row in listed["rows"]:
            if row["cells"][0] == relative:
                return row
        self.fail(f"no row for {relative!r} in {[r['cells'] for r in listed['rows']]}")

    def backups(self, program):
        root = program.install_dir / BACKUP
        return sorted(p for p in root.iterdir() if p.is_dir()) if root.is_dir() else []

    def summary(self, window):
        """The window's summary line: the one label that speaks of what the
        scan found."""
        tree = self.h.tree()
        found = [c["text"] for c in tree.controls(tree.top_by_hwnd(window["hwnd"]))
                 if "流氓改动" in c["text"] or "无法检查" in c["text"]]
        if len(found) != 1:
            raise LookupError(f"{len(found)} summary lines: {found}")
        return found[0]

    def link_colour(self, program, name):
        tree = self.h.tree()
        shot = self.h.screenshot(name, self.link(tree)["rect"])
        picture = Picture(shot)
        counts = {}
        for y in range(picture.height):
            for x in range(picture.width):
                p = picture.pixel(x, y)
                if p != (255, 255, 255):
                    counts[p] = counts.get(p, 0) + 1
        return max(counts, key=counts.get) if counts else None


def near(a, b, tolerance=60):
    return a is not None and sum(abs(x - y) for x, y in zip(a, b)) <= tolerance


class HealthCheckTest(HealthSteps, harness.ProgramTestCase):

    def test_link_counts_window_lists_cleaning_backs_up_and_an_elevated_undo_refuses_the_players_backup(self):
        game = self.game(files={AUTOEXEC: AUTOEXEC_BYTES, CONFIG: CONFIG_BYTES, BROWSER: BROWSER_BYTES,
                                MODULE: b"MZ"})
        program = self.start_with(game)
        self.wait_link(3)  # the favourite is listed, not counted
        self.assertTrue(near(self.link_colour(program, "health-link-found"), ERROR_RED), "the count is red")

        window = self.open_window()
        listed = self.wait_rows(window, 4)
        self.assertEqual([c["title"] for c in listed["columns"]], COLUMNS)
        startup = self.row_of(listed, str(AUTOEXEC).replace("/", "\\"))
        bind = self.row_of(listed, str(CONFIG).replace("/", "\\"))
        favourite = self.row_of(listed, str(BROWSER).replace("/", "\\"))
        module = self.row_of(listed, str(MODULE))
        self.assertEqual(module["check"], NO_BOX, "a module is only shown: no check box")
        self.assertIn("本程序不删除", module["cells"][2])
        self.assertEqual(startup["cells"][1], "connect 1.2.3.4:27015")
        self.assertIn("1.2.3.4:27015", startup["cells"][2])
        self.assertIn("F1", bind["cells"][2])
        self.assertEqual((startup["check"], bind["check"], favourite["check"]), (TICKED, TICKED, UNTICKED),
                         "the player's own favourites are not ticked by default")
        self.assertFalse(self.button(window, UNDO)["enabled"], "nothing to undo yet")
        self.assertFalse(self.main(self.h.tree())["enabled"], "modal: the main window takes no input")
        self.h.screenshot("health-window-found", window["rect"])
        before = snapshot(game)

        # Copy report: the whole list, a line a finding, on the clipboard.
        self.press(window, COPY)
        text, warned = self.answer_box()
        self.assertIn(REPORT_COPIED, text)
        report = json.loads(self.h.probe._call("clipboard").decode("utf-8"))["text"]
        lines = [line for line in report.split("\r\n") if line.strip()]
        self.assertEqual(len(lines), 1 + 4, f"a heading and a line a finding: {report!r}")
        self.assertNotIn("\n", report.replace("\r\n", ""), "Windows line ends only")
        self.assertIn("cstrike\\autoexec.cfg | 2 | connect 1.2.3.4:27015", lines[1])
        self.assertIn("5.6.7.8:27015", lines[2])

        # The player unticks the bind and tries to tick the module.
        rows = [r["cells"][0] for r in listed["rows"]]
        list_hwnd = self.list_view(self.h.tree(), window)["hwnd"]
        self.h.probe._call("tickrow", list_hwnd, str(rows.index(str(CONFIG).replace("/", "\\"))), "0")
        self.h.probe._call("tickrow", list_hwnd, str(rows.index(str(MODULE))), "1")
        checks = [r["check"] for r in self.rows(window)["rows"]]
        self.assertEqual(checks[rows.index(str(MODULE))], NO_BOX, "a module cannot be ticked")
        self.assertEqual(checks[rows.index(str(CONFIG).replace("/", "\\"))], UNTICKED)

        self.press(window, CLEAN)
        text, warned = self.answer_box()
        self.assertIn(CLEANED, text)
        self.assertFalse(warned)
        listed = self.wait_rows(window, 3)
        self.assertEqual(sorted(r["cells"][0] for r in listed["rows"]),
                         sorted([str(CONFIG).replace("/", "\\"), str(BROWSER).replace("/", "\\"), str(MODULE)]))
        self.assertEqual(self.row_of(listed, str(CONFIG).replace("/", "\\"))["check"], UNTICKED,
                         "the row the player unticked stays unticked after the rescan")
        self.assertEqual((game / AUTOEXEC).read_bytes(), AUTOEXEC_CLEAN)
        self.assertEqual((game / CONFIG).read_bytes(), CONFIG_BYTES, "unticked: left alone")
        self.assertEqual((game / BROWSER).read_bytes(), BROWSER_BYTES, "unticked: left alone")
        self.assertEqual((game / MODULE).read_bytes(), b"MZ")
        backups = self.backups(program)
        self.assertEqual(len(backups), 1, f"one backup folder: {backups}")
        self.assertIn(backups[0].name, text, "the message names the backup folder")
        saved = {k: v for k, v in snapshot(backups[0]).items() if k != BACKUP_RECORD}
        self.assertEqual(saved, {"cstrike": None, str(AUTOEXEC): AUTOEXEC_BYTES, AFTER: None,
                                 str(Path(AFTER) / "cstrike"): None, str(Path(AFTER) / AUTOEXEC): AUTOEXEC_CLEAN},
                         "the file as it was and as the cleaning left it, and only the file that changed")
        self.h.wait_until(lambda t: self.button(window, UNDO)["enabled"], BOX_DEADLINE, f"{UNDO!r} enabled")
        self.wait_link(2)
        self.h.screenshot("health-window-after-cleaning", window["rect"])

        # Under Wine every program runs elevated: the backup is trusted
        # because this run made it and kept it to administrators.
        self.press(window, UNDO)
        text, warned = self.answer_box()
        self.assertFalse(warned, text)
        self.wait_rows(window, 4)
        self.assertEqual(snapshot(game), before, "undo puts every byte back")
        self.wait_link(3)
        self.assertEqual(len(self.backups(program)), 2, "what the undo replaced was backed up first")

        # Escape closes the window and gives the input back.
        tree = self.h.tree()
        self.h.probe.key(self.list_view(tree, self.h.tree().top_by_hwnd(window["hwnd"]))["hwnd"], VK_ESCAPE)
        self.h.wait_gone(window["hwnd"], BOX_DEADLINE, "the window to close on Escape")
        self.h.wait_until(lambda t: self.main(t)["enabled"], BOX_DEADLINE, "the main window enabled again")
        self.h.probe.click(self.h.tree().control(self.main(self.h.tree()), CLOSE)["hwnd"])
        self.assertEqual(program.wait_exit(EXIT_DEADLINE), 0)

    def test_a_planted_backup_record_is_refused(self):
        """Any program of the player's can write beside the exe; a record it
        plants there must not steer an undo of this (under Wine, elevated)
        run, even when it names a file inside the game."""
        game = self.game(files={AUTOEXEC: AUTOEXEC_CLEAN})
        program = self.start_with(game)
        planted = program.install_dir / BACKUP / "29991231-235959"
        (planted / "cstrike").mkdir(parents=True)
        (planted / AUTOEXEC).write_bytes(b"connect 203.0.113.66\r\n")
        target = self.h.wine.windows_path(game / AUTOEXEC)
        (planted / BACKUP_RECORD).write_bytes(
            f"halvorn-backup 1\r\nkind\tcleaning\r\nfile\t-\tcstrike\\autoexec.cfg\t{target}\r\n".encode("utf-8"))
        window = self.open_window()
        self.h.wait_until(lambda t: self.button(window, UNDO)["enabled"], BOX_DEADLINE, f"{UNDO!r} enabled")
        self.press(window, UNDO)
        box, _, _ = self.h.wait_message_box(self.main(self.h.tree())["pid"], BOX_DEADLINE)
        self.h.screenshot("health-undo-refused-elevated", self.h.tree().top_by_hwnd(box)["rect"])
        text, warned = self.answer_box()
        self.assertTrue(warned, text)
        self.assertIn(UNDO_REFUSED_ELEVATED, text)
        self.assertIn(planted.name, text, "the message names the backup folder")
        self.assertIn(UNDO_FROM_NORMAL_START, text)
        self.assertEqual((game / AUTOEXEC).read_bytes(), AUTOEXEC_CLEAN, "nothing put back")
        self.assertEqual(self.backups(program), [planted], "nothing tried, so nothing backed up first")
        self.press(window, CLOSE)
        self.h.wait_gone(window["hwnd"], BOX_DEADLINE, "the window to close")

    def test_nothing_found_and_a_hijack_written_while_the_interception_runs(self):
        game = self.game(files={Path("cstrike_schinese") / "resource" / "x.txt": b""})
        program = self.start_with(game)
        self.wait_link(0)
        window = self.open_window()
        tree = self.h.tree()
        top = tree.top_by_hwnd(window["hwnd"])
        self.assertTrue(tree.control(top, NOTHING_FOUND)["visible"])
        self.assertEqual(self.rows(window)["rows"], [])
        self.assertFalse(tree.control(top, CLEAN)["enabled"])
        self.h.screenshot("health-window-nothing-found", window["rect"])
        self.press(window, CLOSE)
        self.h.wait_gone(window["hwnd"], BOX_DEADLINE, "the window to close")
        self.assertTrue(near(self.link_colour(program, "health-link-clean"), LINK_BLUE), "link colour")

    def test_a_hijack_written_while_the_interception_runs_is_taken_out_and_an_undo_stays(self):
        """What was there when the interception started stays the player's;
        what a server writes during a game goes within seconds, backed up,
        counted on the first page and listed in the window; the undo that
        puts it back stays."""
        game = self.game(files={CONFIG: CONFIG_BYTES,
                                KB_DEF: b'"w" "+forward"\r\n"F1" "autobuy"\r\n'})
        program = self.start_with(game)
        self.wait_link(1)
        # Written after the last scan, before the start: the start's own
        # scan finds it (the link says so), and it stays the player's.
        (game / VALVE_AUTOEXEC).parent.mkdir(parents=True, exist_ok=True)
        (game / VALVE_AUTOEXEC).write_bytes(PLAYERS_CONNECT)
        self.h.click_text(self.main(self.h.tree())["hwnd"], "启动拦截", timeout=STATUS_DEADLINE)
        self.wait_link(2)

        (game / AUTOEXEC).parent.mkdir(parents=True, exist_ok=True)
        (game / AUTOEXEC).write_bytes(AUTOEXEC_BYTES)
        self.h.wait_until(lambda t: (game / AUTOEXEC).read_bytes() == AUTOEXEC_CLEAN, GUARD_DEADLINE,
                          "the connect written during the game to be taken out")
        self.h.wait_until(lambda t: self.visible_text(t, GUARDED.format(1)), STATUS_DEADLINE,
                          f"{GUARDED.format(1)!r} on the first page")
        self.assertEqual((game / CONFIG).read_bytes(), CONFIG_BYTES, "there at the start: the player's to decide")
        self.assertEqual((game / VALVE_AUTOEXEC).read_bytes(), PLAYERS_CONNECT)
        self.wait_link(2)
        backups = self.backups(program)
        self.assertEqual(len(backups), 1, f"one backup folder: {backups}")
        self.assertEqual((backups[0] / AUTOEXEC).read_bytes(), AUTOEXEC_BYTES)
        self.assertIn("kind\tautomatic", (backups[0] / BACKUP_RECORD).read_text("utf-8"))
        self.h.screenshot("interception-took-out", self.main(self.h.tree())["rect"])

        # A key the server bound to its address gets the game's default back.
        (game / CONFIG).write_bytes(CONFIG_BYTES.replace(b'bind "w" "+forward"', b'bind "w" "connect 203.0.113.5"'))
        self.h.wait_until(lambda t: (game / CONFIG).read_bytes() == CONFIG_BYTES, GUARD_DEADLINE,
                          "W bound to +forward again")
        self.h.wait_until(lambda t: self.visible_text(t, GUARDED.format(2)), STATUS_DEADLINE,
                          f"{GUARDED.format(2)!r} on the first page")

        window = self.open_window()
        listed = self.wait_rows(window, 4)
        taken = listed["rows"][-2]  # the newest cleaning's rows first
        self.assertEqual(taken["check"], UNTICKED, "each can be put back alone")
        self.assertEqual(taken["cells"][1], 'bind "w" "connect 203.0.113.5"')
        self.assertIn("拦截时已自动清理", taken["cells"][2])
        self.assertIn('清理后恢复为 bind "w" "+forward"', taken["cells"][2])
        self.assertEqual(listed["rows"][-1]["cells"][1], "connect 1.2.3.4:27015")
        self.h.screenshot("health-window-taken-out", window["rect"])

        # Undo goes back one cleaning at a time: the newest first, and what
        # it put back stays.
        self.press(window, UNDO)
        text, warned = self.answer_box()
        self.assertFalse(warned, text)
        self.assertEqual((game / CONFIG).read_bytes(),
                         CONFIG_BYTES.replace(b'bind "w" "+forward"', b'bind "w" "connect 203.0.113.5"'))
        self.press(window, CLOSE)
        self.h.wait_gone(window["hwnd"], BOX_DEADLINE, "the window to close")
        # Another write, taken out, shows that checks went on after the undo.
        (game / USERCONFIG).write_bytes(USERCONFIG_BYTES)
        self.h.wait_until(lambda t: (game / USERCONFIG).read_bytes() == USERCONFIG_CLEAN, GUARD_DEADLINE,
                          "the alias written after the undo to be taken out")
        self.assertEqual((game / CONFIG).read_bytes(),
                         CONFIG_BYTES.replace(b'bind "w" "+forward"', b'bind "w" "connect 203.0.113.5"'),
                         "what the undo put back stays")

    def test_a_script_newly_run_is_taken_out_and_a_bind_the_game_copies_is_left(self):
        """A script a new exec line reaches is judged from its first content;
        the game's copy of a script's bind, written at its exit, is left
        with no backup and no count."""
        script_bind = b'bind f5 "connect 203.0.113.5"\r\n'
        game = self.game(files={USERCONFIG: script_bind, CONFIG: b'unbindall\r\nbind "w" "+forward"\r\n',
                                KB_DEF: b'"w" "+forward"\r\n'})
        program = self.start_with(game)
        self.wait_link(1)
        # Written before the start, found by the start's own scan: the link
        # says when the record is taken.
        (game / VALVE_AUTOEXEC).parent.mkdir(parents=True, exist_ok=True)
        (game / VALVE_AUTOEXEC).write_bytes(PLAYERS_CONNECT)
        self.h.click_text(self.main(self.h.tree())["hwnd"], "启动拦截", timeout=STATUS_DEADLINE)
        self.wait_link(2)
        # The game exits: config.cfg written whole, the script's bind in it.
        exited = (b'unbindall\r\nbind "F5" "connect 203.0.113.5"\r\nbind "w" "+forward"\r\n'
                  b'sensitivity "2.5"\r\nexec userconfig.cfg\r\n')
        (game / CONFIG).write_bytes(exited)
        # A server's script, run from now on by a line it adds.
        vip = Path("cstrike") / "vipmenu.cfg"
        (game / vip).write_bytes(b"connect 203.0.113.9\r\n")
        (game / USERCONFIG).write_bytes(script_bind + b"exec vipmenu.cfg\r\n")
        self.h.wait_until(lambda t: (game / vip).read_bytes() == b"", GUARD_DEADLINE,
                          "the newly run script's connect to be taken out")
        self.h.wait_until(lambda t: self.visible_text(t, GUARDED.format(1)), STATUS_DEADLINE,
                          f"{GUARDED.format(1)!r} on the first page")
        self.assertEqual((game / CONFIG).read_bytes(), exited, "the game's copy of the script's bind stays")
        backups = self.backups(program)
        self.assertEqual(len(backups), 1, f"one backup folder, the script's: {backups}")
        self.assertTrue((backups[0] / vip).is_file())

        # The copy is listed with where it comes from, with no tick box of
        # its own, and does not count on the link.
        self.wait_link(2)
        window = self.open_window()
        copied = self.row_of(self.wait_rows(window, 4), str(CONFIG).replace("/", "\\"))
        self.assertEqual(copied["check"], NO_BOX)
        self.assertIn("游戏退出时从 cstrike\\userconfig.cfg 抄到这里", copied["cells"][2])
        self.h.screenshot("health-window-games-copy", window["rect"])

    def test_a_row_is_put_back_alone_and_undo_passes_another_folder_and_keeps_the_games_rewrite(self):
        """Each place the interception took out can be put back alone; the
        undo takes this folder's newest cleaning past another folder's newer
        one, and once the game has rewritten a file it puts back only the
        line, among its neighbours."""
        game = self.game(files={AUTOEXEC: AUTOEXEC_CLEAN})
        other = self.game(name="other-install", files={AUTOEXEC: AUTOEXEC_CLEAN})
        program = self.start_with(game)
        self.wait_link(0)
        # Found by the start's own scan (the link says when it reported): the player's.
        (game / VALVE_AUTOEXEC).parent.mkdir(parents=True, exist_ok=True)
        (game / VALVE_AUTOEXEC).write_bytes(PLAYERS_CONNECT)
        self.h.click_text(self.main(self.h.tree())["hwnd"], "启动拦截", timeout=STATUS_DEADLINE)
        self.wait_link(1)

        (game / AUTOEXEC).write_bytes(AUTOEXEC_BYTES)
        self.h.wait_until(lambda t: (game / AUTOEXEC).read_bytes() == AUTOEXEC_CLEAN, GUARD_DEADLINE,
                          "the connect to be taken out")
        # The game saves the file again, a setting more.
        rewritten = AUTOEXEC_CLEAN + b'fps_max "100"\r\n'
        (game / AUTOEXEC).write_bytes(rewritten)
        (game / USERCONFIG).write_bytes(USERCONFIG_BYTES)
        self.h.wait_until(lambda t: (game / USERCONFIG).read_bytes() == USERCONFIG_CLEAN, GUARD_DEADLINE,
                          "the alias to be taken out")
        # Then a cleaning of another install, newer than both.
        newest = self.backups(program)[-1].name
        elsewhere = program.install_dir / BACKUP / (newest[:15] + "-50")
        (elsewhere / "cstrike").mkdir(parents=True)
        (elsewhere / AUTOEXEC).write_bytes(AUTOEXEC_BYTES)
        other_file = self.h.wine.windows_path(other / AUTOEXEC)
        (elsewhere / BACKUP_RECORD).write_bytes(
            f"halvorn-backup 1\r\nkind\tcleaning\r\nfile\t-\tcstrike\\autoexec.cfg\t{other_file}\r\n".encode("utf-8"))

        window = self.open_window()
        listed = self.wait_rows(window, 3)
        self.assertEqual([r["cells"][1] for r in listed["rows"]],
                         ["connect 203.0.113.77", 'alias go "connect 7.7.7.7:27015"', "connect 1.2.3.4:27015"])
        self.assertEqual([r["check"] for r in listed["rows"][1:]], [UNTICKED, UNTICKED])
        tree = self.h.tree()
        note = [c for c in tree.controls(tree.top_by_hwnd(window["hwnd"])) if c["text"].startswith(UNDO_NOTE)]
        self.assertEqual(len(note), 1, "the window says which cleaning the undo undoes")
        self.assertIn("拦截时的自动清理", note[0]["text"])
        self.assertIn(OTHER_FOLDERS + self.h.wine.windows_path(other), note[0]["text"])
        self.h.screenshot("health-window-put-back", window["rect"])

        # The alias alone comes back; the connect stays out.
        list_hwnd = self.list_view(self.h.tree(), window)["hwnd"]
        self.h.probe._call("tickrow", list_hwnd, "0", "0")  # the player's own choice: left
        self.h.probe._call("tickrow", list_hwnd, "1", "1")
        self.press(window, PUT_BACK)
        text, warned = self.answer_box()
        self.assertFalse(warned, text)
        self.assertEqual((game / USERCONFIG).read_bytes(), USERCONFIG_BYTES)
        self.assertEqual((game / AUTOEXEC).read_bytes(), rewritten)

        # The newest cleaning here had only that place, already back; the
        # next is the connect's, in a file the game rewrote since.
        self.press(window, UNDO)
        text, warned = self.answer_box()
        self.assertFalse(warned, text)
        self.wait_settled(window)
        self.h.wait_until(lambda t: self.button(window, UNDO)["enabled"], BOX_DEADLINE, f"{UNDO!r} enabled")
        self.press(window, UNDO)
        text, warned = self.answer_box()
        self.assertFalse(warned, text)
        self.assertEqual((game / AUTOEXEC).read_bytes(),
                         b'echo "welcome"\r\nconnect 1.2.3.4:27015\r\nsensitivity "2.5"\r\nfps_max "100"\r\n',
                         "the line among its neighbours, the game's setting kept")
        self.assertEqual((other / AUTOEXEC).read_bytes(), AUTOEXEC_CLEAN, "the other install untouched")
        self.press(window, CLOSE)
        self.h.wait_gone(window["hwnd"], BOX_DEADLINE, "the window to close")

    def visible_text(self, tree, text):
        return any(c["text"] == text and c["visible"] for c in tree.controls(self.main(tree)))


# A game folder as installed and played: the sound library's own codecs,
# a config.cfg as the game writes it with a key bound to the player's LAN
# server, the game's command menu, and one favourite of the player's.
STOCK_MODULES = ["Mp3dec.asi", "Mssv12.asi", "Mssv24.asi", "Mssv29.asi"]
STOCK_CONFIG = (b'// This file is overwritten whenever you change your user settings in the game.\r\n'
                b'// Add custom configurations to the file "userconfig.cfg".\r\n\r\n'
                b'unbindall\r\nbind "TAB" "+showscores"\r\nbind "ESCAPE" "cancelselect"\r\n'
                b'bind "F12" "connect 192.168.1.20:27015"\r\nbind "b" "buy"\r\nbind "w" "+forward"\r\n'
                b'_cl_autowepswitch "1"\r\nname "\xb7\xb4\xbf\xd6"\r\nsensitivity "3"\r\n')
STOCK_COMMAND_MENU = (b'// Command Menu definition\r\n//\r\n// Basic Format:\r\n'
                      b'//\t\t"<Bound Key>" "<Button Text>" "<Command sent to server>"\r\n//\r\n'
                      b'// Or you can check for a specific map:\r\n'
                      b'//\t\tMAP <MapName> "<BoundKey>" "<Button Text>" "<Command sent to server>"\r\n\r\n'
                      b'"1" "RADIO 1"\r\n{\r\n\t"1" "COVER ME" "coverme"\r\n\t"2" "YOU TAKE THE POINT" "takepoint"\r\n}\r\n'
                      b'"2" "BUY"\r\n{\r\n\t"1" "PISTOL" "buy; menuselect 1"\r\n\t"2" "SHOTGUN" "buy; menuselect 2"\r\n}\r\n'
                      b'CUSTOM "3" "CHANGE TEAM" "!CHANGETEAM"\r\nTOGGLE "4" "VOICE" "voice_enable"\r\n')
PLAYERS_FAVOURITE = (b'"Filters"\r\n{\r\n\t"Favorites"\r\n\t{\r\n\t\t"0"\r\n\t\t{\r\n'
                     b'\t\t\t"name"\t\t"my clan"\r\n\t\t\t"address"\t\t"203.0.113.7:27015"\r\n\t\t}\r\n\t}\r\n}\r\n')


class StockGameTest(HealthSteps, harness.ProgramTestCase):

    def test_a_stock_game_with_a_lan_bind_and_a_favourite_raises_no_alarm(self):
        files = {Path(name): b"MZ" for name in STOCK_MODULES}
        files.update({CONFIG: STOCK_CONFIG, Path("cstrike") / "commandmenu.txt": STOCK_COMMAND_MENU,
                      Path("cstrike_schinese") / "commandmenu.txt": STOCK_COMMAND_MENU, BROWSER: PLAYERS_FAVOURITE})
        game = self.game(files=files)
        program = self.start_with(game)
        window = self.open_window()
        listed = self.wait_rows(window, 1)
        self.assertEqual(listed["rows"][0]["cells"][0], str(BROWSER).replace("/", "\\"))
        self.assertEqual(listed["rows"][0]["check"], UNTICKED, "a favourite is listed, never ticked")
        summary = self.summary(window)
        self.assertTrue(summary.startswith(NOTHING_FOUND), summary)
        self.assertIn("另有 1 个收藏的服务器，请确认是否是你自己收藏的", summary)
        self.h.screenshot("health-window-stock-game", window["rect"])
        self.press(window, CLOSE)
        self.h.wait_gone(window["hwnd"], BOX_DEADLINE, "the window to close")
        self.assertEqual(self.link(self.h.tree())["text"], LINK)
        self.assertTrue(near(self.link_colour(program, "health-link-stock-game"), LINK_BLUE), "link colour")


# A client tree as players have it: empty files "hw" and "resource" where
# the rules expect folders (put there so nothing can be written into
# them), the sound library's codecs with their maker's version resource, a
# community's master list, and a Chinese build's command menu in UTF-8 with
# a byte order mark and the player's own "retry" button, and a "retry" in a
# start-up script (it rejoins no server at a fresh start).
SOUND_CODECS = ["binkawin.asi", "mssmp3.asi", "mssvoice.asi"]
COMMUNITY_MASTERS = (b'"MasterServers"\r\n{\r\n\t"hl1"\r\n\t{\r\n'
                     b'\t\t"0"\r\n\t\t{\r\n\t\t\t"addr"\t\t"ms.cs16.net:27010"\r\n\t\t}\r\n'
                     b'\t\t"1"\r\n\t\t{\r\n\t\t\t"addr"\t\t"69.28.151.162:27010"\r\n\t\t}\r\n\t}\r\n}\r\n')
MASTERS = Path("platform") / "config" / "MasterServers.vdf"
UTF8_COMMAND_MENU = ("\ufeff\"1\" \"断开重连\" \"retry\"\r\n"
                     "\"2\" \"购买\"\r\n{\r\n\t\"1\" \"手枪\" \"buy; menuselect 1\"\r\n}\r\n").encode("utf-8")
UTF8_AD = "\"3\" \"进入服务器\" \"connect 203.0.113.9:27015\"\r\n".encode("utf-8")


class RealClientTreeTest(HealthSteps, harness.ProgramTestCase):

    def sound_codec(self):
        built = harness.probe_exe().parent / "sound_codec.dll"
        if not built.is_file():
            raise harness.HarnessError(f"the codec stand-in is missing at {built}: build the MinGW build first")
        return built.read_bytes()

    def test_a_real_client_trees_own_files_raise_no_alarm_and_utf8_text_shows_as_written(self):
        menu = Path("cstrike_schinese") / "commandmenu.txt"
        files = {Path(name): self.sound_codec() for name in SOUND_CODECS}
        files.update({Path("Mss32.dll"): b"MZ", CONFIG: STOCK_CONFIG, MASTERS: COMMUNITY_MASTERS, menu: UTF8_COMMAND_MENU,
                      Path("cstrike") / "hw": b"", Path("valve") / "hw": b"", Path("valve") / "resource": b"",
                      VALVE_AUTOEXEC: b"retry\r\n"})
        game = self.game(files=files)
        program = self.start_with(game)
        window = self.open_window()
        listed = self.wait_rows(window, 1)
        masters = listed["rows"][0]
        self.assertEqual(masters["cells"][0], str(MASTERS).replace("/", "\\"))
        self.assertEqual(masters["check"], NO_BOX, "the master list is only shown")
        self.assertIn("ms.cs16.net:27010", masters["cells"][1])
        self.assertIn("服务器搜索修复（可连老外）", masters["cells"][2])
        self.assertNotIn("不明", masters["cells"][2])
        summary = self.summary(window)
        self.assertTrue(summary.startswith(NOTHING_FOUND), summary)
        self.assertNotIn("无法检查", summary)
        self.h.screenshot("health-window-real-client", window["rect"])
        self.press(window, CLOSE)
        self.h.wait_gone(window["hwnd"], BOX_DEADLINE, "the window to close")
        self.assertEqual(self.link(self.h.tree())["text"], LINK, "no count on the link")
        self.assertTrue(near(self.link_colour(program, "health-link-real-client"), LINK_BLUE), "link colour")

        # A server's ad in that menu shows its Chinese label as written.
        (game / menu).write_bytes(UTF8_COMMAND_MENU + UTF8_AD)
        window = self.open_window()
        listed = self.wait_rows(window, 2)
        ad = self.row_of(listed, str(menu).replace("/", "\\"))
        self.assertEqual(ad["cells"][1], UTF8_AD.decode("utf-8").strip())
        self.h.screenshot("health-window-utf8-ad", window["rect"])


class ProtectedGameTest(HealthSteps, harness.ProgramTestCase):
    """A game in Program Files (x86): Windows keeps the game's own writes
    in the VirtualStore, and that copy is what the game reads."""

    def prefix_folder(self, variable):
        code, out, _ = self.h.wine.run(["cmd", "/c", f"echo %{variable}%"])
        windows = out.decode("utf-8", "replace").strip()
        code, out, _ = self.h.wine.run(["winepath", "-u", windows])
        path = Path(out.decode("utf-8", "replace").strip())
        if code != 0 or not path.is_dir():
            raise harness.HarnessError(f"%{variable}% = {windows!r} is no folder here: {path}")
        return path

    def fresh(self, folder):
        make_writable_and_remove(folder)
        self.addCleanup(make_writable_and_remove, folder)
        return folder

    def test_virtual_store_copy_is_cleaned_and_a_held_file_is_reported(self):
        name = f"HalvornHealth-{os.getpid()}"
        game = self.fresh(self.prefix_folder("ProgramFiles(x86)") / name)
        store = self.fresh(self.prefix_folder("LOCALAPPDATA") / "VirtualStore" / "Program Files (x86)" / name)
        self.game(game.parent, game.name, {AUTOEXEC: AUTOEXEC_BYTES, USERCONFIG: b"// mine\r\n"})
        (store / USERCONFIG).parent.mkdir(parents=True)
        (store / USERCONFIG).write_bytes(USERCONFIG_BYTES)

        program = self.start_with(game)
        self.wait_link(2)
        window = self.open_window()
        listed = self.wait_rows(window, 2)
        copy = self.row_of(listed, str(USERCONFIG).replace("/", "\\") + VIRTUAL_STORE)
        self.assertEqual(copy["check"], TICKED)
        self.assertEqual(copy["cells"][1], 'alias go "connect 7.7.7.7:27015"')
        self.h.screenshot("health-window-virtual-store", window["rect"])

        held = self.h.wine.windows_path(game / AUTOEXEC)
        with HeldFile(self.h.wine, held):
            self.press(window, CLEAN)
            text, warned = self.answer_box()
        self.assertTrue(warned, "a file that could not be cleaned is a warning")
        self.assertIn("autoexec.cfg", text)
        self.assertEqual((game / AUTOEXEC).read_bytes(), AUTOEXEC_BYTES, "held: untouched, not half-written")
        self.assertEqual((store / USERCONFIG).read_bytes(), USERCONFIG_CLEAN, "the copy the game reads")
        self.assertEqual((game / USERCONFIG).read_bytes(), b"// mine\r\n")
        listed = self.wait_rows(window, 1)
        self.assertEqual(listed["rows"][0]["cells"][0], str(AUTOEXEC).replace("/", "\\"))
        self.wait_link(1)
        self.assertFalse([p for p in game.rglob("*") if p.name.endswith(".tmp")], "no temporary file left")
        self.press(window, CLOSE)
        self.h.wait_gone(window["hwnd"], BOX_DEADLINE, "the window to close")

        # A game that opens the file for itself: the scan cannot read it, and
        # says so on a row of its own instead of taking the file for clean;
        # it counts beside a hijack elsewhere.
        (game / CONFIG).write_bytes(CONFIG_BYTES)
        with HeldFile(self.h.wine, held, alone=True):
            window = self.open_window()
            listed = self.wait_rows(window, 2)
            row = self.row_of(listed, str(AUTOEXEC).replace("/", "\\"))
            self.assertEqual(row["cells"][1], UNREADABLE)
            self.assertIn(QUIT_THE_GAME, row["cells"][2])
            self.assertEqual(row["check"], NO_BOX)
            self.assertEqual(self.row_of(listed, str(CONFIG).replace("/", "\\"))["check"], TICKED)
            self.wait_link(2)
            summary = self.summary(window)
            self.assertNotIn(NOTHING_FOUND, summary)
            self.assertIn("有 1 个文件无法检查", summary)
            self.h.screenshot("health-window-unreadable", window["rect"])
            self.press(window, CLOSE)
            self.h.wait_gone(window["hwnd"], BOX_DEADLINE, "the window to close")


class HealthWindowScaleTest(HealthSteps, harness.ProgramTestCase):
    """The window at 100 % and 200 % in a prefix of its own."""

    @classmethod
    def setUpClass(cls):
        own = harness.prefix_dir().parent / (harness.prefix_dir().name + "-health-scale")
        cls.harness = harness.Harness(screen=(2560, 1600), prefix=own, copied_from=harness.prefix_dir()).start()

    def test_window_scales_with_the_display(self):
        widths = {}
        for dpi in (96, 192):
            with self.subTest(dpi=dpi):
                self.h.wine.set_log_pixels(dpi)
                game = self.game(self.scratch / f"at{dpi}", files={AUTOEXEC: AUTOEXEC_BYTES, CONFIG: CONFIG_BYTES})
                program = self.start_with(game)
                try:
                    self.wait_link(2)
                    link = self.link(self.h.tree())
                    main = self.main(self.h.tree())
                    self.h.screenshot(f"health-main-{dpi * 100 // 96}", main["rect"])
                    window = self.open_window()
                    listed = self.wait_rows(window, 2)
                    left, top, right, bottom = window["rect"]
                    self.assertLessEqual(abs(right - left - WINDOW_SIZE[0] * dpi / 96), 1)
                    self.assertLessEqual(abs(bottom - top - WINDOW_SIZE[1] * dpi / 96), 1)
                    widths[dpi] = [c["width"] for c in listed["columns"]]
                    self.h.screenshot(f"health-window-{dpi * 100 // 96}", window["rect"])
                    self.assertLessEqual(link["rect"][2], self.h.tree().control(main, "使用说明")["rect"][0])
                    self.press(window, CLOSE)
                    self.h.wait_gone(window["hwnd"], BOX_DEADLINE, "the window to close")
                    self.h.probe.click(self.h.tree().control(self.main(self.h.tree()), CLOSE)["hwnd"])
                    self.assertEqual(program.wait_exit(EXIT_DEADLINE), 0)
                finally:
                    self.stop_program(program)
        self.assertEqual([2 * w for w in widths[96]], widths[192], "columns scale with the display")


if __name__ == "__main__":
    unittest.main()
