#!/usr/bin/env python3
"""Every picture the README shows is there, is a PNG, and is one that
tools/docs-screenshots.sh makes from the end-to-end tests (none by hand).
Usage: check_readme_pictures.py [REPOSITORY]"""
import re
import sys
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def shown_pictures(markdown):
    """The local pictures a Markdown text shows, in order."""
    found = re.findall(r"!\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)", markdown)
    found += re.findall(r"<img\b[^>]*\bsrc=[\"']([^\"']+)[\"']", markdown, flags=re.IGNORECASE)
    return [p for p in found if not re.match(r"[a-z]+://", p)]


class ReadmePictures(unittest.TestCase):
    def setUp(self):
        self.readme = (ROOT / "README.md").read_text(encoding="utf-8")
        self.pictures = shown_pictures(self.readme)

    def test_the_finder_sees_both_forms(self):
        self.assertEqual(shown_pictures('![a](docs/x.png) <img src="docs/y.png"> ![b](https://e.org/z.png)'),
                         ["docs/x.png", "docs/y.png"])

    def test_every_picture_shown_exists_as_a_png(self):
        self.assertTrue(self.pictures, "the README shows no picture at all")
        for picture in self.pictures:
            with self.subTest(picture=picture):
                path = ROOT / picture
                self.assertTrue(path.is_file(), f"{picture} is shown but does not exist")
                self.assertEqual(path.read_bytes()[:8], b"\x89PNG\r\n\x1a\n", f"{picture} is not a PNG")

    def test_every_picture_shown_is_made_by_the_screenshot_tool(self):
        tool = (ROOT / "tools" / "docs-screenshots.sh").read_text(encoding="utf-8")
        made = {"docs/" + name for name in re.findall(r'"([^":]+\.png):[^"]+"', tool)}
        for picture in self.pictures:
            with self.subTest(picture=picture):
                self.assertIn(picture, made, f"{picture} is not made by tools/docs-screenshots.sh")


if __name__ == "__main__":
    if len(sys.argv) > 1:
        ROOT = Path(sys.argv.pop(1)).resolve()
    unittest.main(verbosity=2)
