#!/usr/bin/env python3
"""The main window of the real exe under Wine, used from the keyboard only:
keys typed through xdotool on the harness's own display, as a person
types them, into the window that holds the keyboard focus.

Nothing outside the program can read which child control has the focus,
so each case moves it from a place a real click put it, presses the
focused button, and watches what that button does.

Run from the repository root after the 32-bit MinGW build in build/win32:
    python3 tests/e2e/test_keyboard.py -v
"""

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
PATH_BOX = "the path box"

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

    def test_tab_moves_the_focus_over_the_shown_controls_and_enter_or_space_presses_it(self):
        def picker_opens(tree, keys):
            try:
                picker = self.h.wait_folder_picker(PICKER_TITLE, self.main(tree)["pid"], START_DEADLINE)
            except AssertionError as e:
                raise AssertionError(f"{keys}: {e}") from None
            self.h.cancel_folder_picker(picker)
            self.wait_main_enabled(True)

        def first_page_shows(tree, keys):
            # Whatever button took the key changes the second page somehow.
            after = self.h.wait_until(
                lambda t: t if not self.page_shown(t, SECOND_PAGE) else None,
                STATUS_DEADLINE, f"{keys} to press a button of the second page")
            self.assertTrue(self.page_shown(after, FIRST_PAGE),
                            "%s pressed another button than the first page's header, now showing: %s"
                            % (keys, [c["text"][:20] for c in after.controls(self.main(after), visible=True)]))

        # Each case starts where a real click puts the focus, goes on with
        # Tab presses and ends on a button whose effect shows which one it
        # was. A full round of Tab presses, one per control that can be seen
        # and reached, must come back to the start; a control left out of
        # sight on the shown page, or one of the hidden page, would make the
        # round one longer and the pressed button a different one. The
        # browse button comes just before the path box and the first
        # page's header just before the second's.
        cases = [
            ("round on the first page, Enter on browse", FIRST_PAGE, PATH_BOX, True, "Return", picker_opens),
            ("Space on browse", FIRST_PAGE, PATH_BOX, False, "space", picker_opens),
            ("round on the second page, Enter on its first header", SECOND_PAGE, SECOND_PAGE, True, "Return",
             first_page_shows),
        ]

        program = self.install()
        self.launch(program)
        for name, page, start, full_round, press, effect in cases:
            with self.subTest(case=name):
                tree = self.wait_main_enabled(True)
                if not self.page_shown(tree, FIRST_PAGE):
                    self.h.click_text(self.main(tree)["hwnd"], FIRST_PAGE)
                    self.wait_page(FIRST_PAGE, "a click on its header")
                self.click_to_focus(start)
                tree = self.wait_page(page, "the click that put the focus")
                reachable = self.reachable_by_tab(tree) if full_round else []
                self.xdo("key", *["Tab"] * len(reachable), "shift+Tab", press)
                effect(tree, f"Tab through {[c['text'] for c in reachable]}, then Shift+Tab and {press},")
        self.close_program(program)


if __name__ == "__main__":
    unittest.main(verbosity=2)
