#!/usr/bin/env python3
"""The main window of the real exe under Wine, used from the keyboard only:
keys typed through xdotool on the harness's own display, as a person
types them, into the window that holds the keyboard focus.

The probe reads which control holds the keyboard focus (the thread's
focus, as the system keeps it) and what a screen reader is told about the
page headers.

Run from the repository root after the 32-bit MinGW build in build/win32:
    python3 tests/e2e/test_keyboard.py -v
"""

import functools
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import harness  # noqa: E402
from harness import MAIN_TITLE  # noqa: E402
from test_usage_window import (  # noqa: E402
    BROWSE, CLOSE, MINIMIZE, PICKER_TITLE, START_DEADLINE, STATUS_DEADLINE, TITLE_STRIP_Y, Steps, centre,
    inside)

FIRST_PAGE = "拦截流氓"
SECOND_PAGE = "服务器搜索修复（可连老外）"
AGREEMENT_TITLE = "修复协议"
AGREE = "同意修复"
REPAIR = "一键修复"
USAGE_LINK = "使用说明"
VALID = "游戏目录正确"
GAME_FOLDER = "反恐 精英"
PATH_BOX = "the path box"

INVALID = "游戏目录不正确"
EVENT_OBJECT_NAMECHANGE = 0x800C
EVENT_OBJECT_LIVEREGIONCHANGED = 0x8019
ROLE_SYSTEM_PAGETAB = 37
STATE_SYSTEM_SELECTED = 0x2
STATE_SYSTEM_SELECTABLE = 0x200000

WS_TABSTOP = 0x00010000


class KeyboardTest(Steps, harness.ProgramTestCase):

    def page_shown(self, tree, page):
        main = self.main(tree)
        browse = tree.control(main, BROWSE)["visible"]
        agreement = tree.control(main, AGREEMENT_TITLE)["visible"]
        return (browse and not agreement) if page == FIRST_PAGE else (agreement and not browse)

    def wait_page(self, page, how):
        return self.h.wait_until(lambda t: t if self.page_shown(t, page) else None,
                                 STATUS_DEADLINE, f"the page {page!r} after {how}")

    def reachable_by_tab(self, tree):
        """The controls a person can see and reach with Tab: shown, enabled,
        Tab stops, lying inside their parent and inside the window."""
        main = self.main(tree)
        rects = {main["hwnd"]: main["rect"]}
        found = []
        for c in tree.controls(main):
            rects[c["hwnd"]] = c["rect"]
            at = centre(c["rect"])
            if (c["visible"] and c["enabled"] and c["style"] & WS_TABSTOP and c["text"] not in (CLOSE, MINIMIZE)
                    and inside(at, rects.get(c["parent"], main["rect"])) and inside(at, main["rect"])):
                found.append(c)
        return found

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

    def click_to_focus(self, what):
        """A real click on a control: the window and the control get the keyboard."""
        tree = self.h.tree()
        control = self.path_box(tree) if what == PATH_BOX else tree.control(self.main(tree), what, visible=True)
        self.real_click(centre(control["rect"]))
        self.wait_keyboard_focus(MAIN_TITLE)

    def test_ctrl_tab_switches_to_the_other_page_and_back(self):
        program = self.install()
        tree = self.launch(program)
        left, top = self.main(tree)["rect"][:2]
        self.real_click((left + 100, top + TITLE_STRIP_Y))
        self.wait_keyboard_focus(MAIN_TITLE)
        self.wait_page(FIRST_PAGE, "start-up")
        for page in (SECOND_PAGE, FIRST_PAGE):  # each step builds on the one before
            self.xdo("key", "ctrl+Tab")
            self.wait_page(page, "Ctrl+Tab")
        self.close_program(program)

    # -- the focus, read through the probe ---------------------------------

    def focus(self, tree):
        return self.main(tree)["focus"]

    def press_and_follow(self, key, times, tree):
        """Presses the key again and again; the control focused after each."""
        names = {c["hwnd"]: c["text"] for c in tree.controls(self.main(tree))}
        seen, last = [], self.focus(tree)
        for i in range(times):
            self.xdo("key", key)
            tree = self.h.wait_until(lambda t: t if self.focus(t) != last else None, STATUS_DEADLINE,
                                     f"press {i + 1} of {key} to move the focus on from {names.get(last, last)!r}")
            last = self.focus(tree)
            seen.append(names.get(last, f"window {last}"))
        return seen

    def assert_walk(self, seen, expected, what):
        """seen must be expected, starting anywhere in it and going round."""
        self.assertIn(seen[0], expected, f"{what}: the focus went to a control outside the walk")
        start = expected.index(seen[0])
        rotated = expected[start:] + expected[:start]
        self.assertEqual(seen, (rotated * 2)[:len(seen)], what)

    def test_tab_and_shift_tab_walk_the_shown_controls_in_reading_order_on_both_pages(self):
        game = self.folder(GAME_FOLDER)
        (game / "cstrike.exe").write_bytes(b"")
        program = self.install()
        self.launch(program)
        self.choose(game)
        self.wait_status(VALID)  # the interception button shows: one more stop

        def first_page():
            tree = self.h.tree()
            self.real_click(centre(tree.control(self.main(tree), FIRST_PAGE)["rect"]))
            return self.wait_page(FIRST_PAGE, "a click on its header")

        def second_page():
            tree = self.h.tree()
            self.real_click(centre(tree.control(self.main(tree), SECOND_PAGE)["rect"]))
            return self.wait_page(SECOND_PAGE, "a click on its header")

        def after_agreeing():
            tree = self.h.tree()
            self.h.probe.click(tree.control(self.main(tree), AGREE, visible=True)["hwnd"])
            return self.h.wait_until(
                lambda t: t if t.control(self.main(t), REPAIR)["visible"] and t.control(self.main(t), REPAIR)["enabled"]
                else None, STATUS_DEADLINE, "the repair button, shown and enabled")

        for name, arrive in (("first page", first_page), ("second page", second_page),
                             ("second page after agreeing", after_agreeing)):
            with self.subTest(page=name):
                tree = arrive()
                self.wait_keyboard_focus(MAIN_TITLE)
                expected = [c["text"] for c in reading_order(self.reachable_by_tab(tree))]
                self.assertEqual(expected[:2], [FIRST_PAGE, SECOND_PAGE], "the page headers read first")
                self.assertEqual(expected[-1], USAGE_LINK, "the usage link reads last")
                forward = self.press_and_follow("Tab", len(expected) + 1, tree)
                self.assert_walk(forward, expected, f"Tab on the {name}")
                backward = self.press_and_follow("shift+Tab", len(expected) + 1, self.h.tree())
                self.assert_walk(backward, expected[::-1], f"Shift+Tab on the {name}")
                self.assertEqual(backward[0], forward[-2], "Shift+Tab went back to where Tab came from")
                self.h.screenshot(f"keyboard-walk-{name.replace(' ', '-')}", self.main(tree)["rect"])
        self.close_program(program)

    def test_enter_or_space_presses_the_button_the_keyboard_reached(self):
        program = self.install()
        tree = self.launch(program)
        for press in ("Return", "space"):
            with self.subTest(press=press):
                tree = self.wait_main_enabled(True)
                self.click_to_focus(PATH_BOX)
                browse = tree.control(self.main(tree), BROWSE)["hwnd"]
                self.assertEqual(self.press_and_follow("Tab", 1, self.h.tree()), [BROWSE])
                self.assertEqual(self.focus(self.h.tree()), browse)
                self.xdo("key", press)
                picker = self.h.wait_folder_picker(PICKER_TITLE, self.main(tree)["pid"], START_DEADLINE)
                self.h.cancel_folder_picker(picker)
        self.close_program(program)

    def test_page_headers_are_announced_as_page_tabs_with_the_selected_one(self):
        program = self.install()
        self.launch(program)

        def check(selected):
            tree = self.h.tree()
            for title in (FIRST_PAGE, SECOND_PAGE):
                acc = self.h.probe.accessible(tree.control(self.main(tree), title)["hwnd"])
                self.assertEqual(acc["role"], ROLE_SYSTEM_PAGETAB, f"role of the header {title!r}: {acc}")
                self.assertEqual(acc["name"], title)
                self.assertEqual(bool(acc["state"] & STATE_SYSTEM_SELECTED), title == selected,
                                 f"selected state of {title!r} while {selected!r} shows: {acc}")
                self.assertTrue(acc["state"] & STATE_SYSTEM_SELECTABLE, f"{title!r} is not selectable: {acc}")

        check(FIRST_PAGE)
        self.click_to_focus(SECOND_PAGE)
        self.wait_page(SECOND_PAGE, "a click on its header")
        check(SECOND_PAGE)
        # As on any tab control, the arrows move between the headers.
        self.xdo("key", "Left")
        self.wait_page(FIRST_PAGE, "Left on the second page's header")
        check(FIRST_PAGE)
        tree = self.h.tree()
        self.assertEqual(self.focus(tree), tree.control(self.main(tree), FIRST_PAGE)["hwnd"],
                         "the focus followed the page to its header")
        self.close_program(program)

    def test_a_new_status_is_announced_to_screen_readers_as_the_windows_version_allows(self):
        # Windows 8 brought live regions; Windows 7 only knows name changes.
        cases = [("win7", EVENT_OBJECT_NAMECHANGE), ("win10", EVENT_OBJECT_LIVEREGIONCHANGED)]
        game = self.folder(GAME_FOLDER)
        (game / "cstrike.exe").write_bytes(b"")
        for version, event in cases:
            with self.subTest(windows=version):
                self.pretend_windows_version(version)
                program = self.install(f"install-{version}")
                tree = self.launch(program)
                try:
                    status = [c for c in tree.controls(self.main(tree)) if c["text"] == INVALID][0]
                    listener = self.h.probe.listen_to_events(self.main(tree)["pid"], 6000)
                    self.h.probe.drop(self.main(tree)["hwnd"], self.h.wine.windows_path(game))
                    self.wait_status(VALID)
                    heard = self.h.probe.events_heard(listener)
                    self.assertIn({"event": event, "hwnd": status["hwnd"], "text": VALID}, heard,
                                  f"the status label's change was not announced on {version}")
                finally:
                    # Whatever happened, the next case must not meet this instance.
                    self.close_program(program)

    def pretend_windows_version(self, version):
        """The Windows version Wine reports to the program, until the test ends."""
        key = "HKCU\\Software\\Wine\\AppDefaults\\halvorn.exe"
        self.h.wine.run(["reg", "add", key, "/v", "Version", "/t", "REG_SZ", "/d", version, "/f"])
        self.addCleanup(self.h.wine.run, ["reg", "delete", key, "/f"])


def reads_before(a, b):
    """Reading order of two rectangles [l, t, r, b]: in the same line when
    they share most of their height, then left first; otherwise top first."""
    overlap = min(a[3], b[3]) - max(a[1], b[1])
    if 2 * overlap >= min(a[3] - a[1], b[3] - b[1]):
        return a[0] < b[0]
    return a[1] < b[1]


def reading_order(controls):
    return sorted(controls, key=functools.cmp_to_key(
        lambda a, b: -1 if reads_before(a["rect"], b["rect"]) else 1 if reads_before(b["rect"], a["rect"]) else 0))


if __name__ == "__main__":
    unittest.main(verbosity=2)
