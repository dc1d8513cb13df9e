"""Drives the real Halvorn exe under Wine in a virtual display, from outside.

Everything a test learns about the program comes from halvorn_probe.exe,
which lists the windows of the prefix (with their texts, visibility and
places) and posts clicks, texts and closes to them. Tests poll that listing
with a deadline; nothing here sleeps for a fixed time and hopes.

Locations, from the environment:
  HALVORN_EXE          the program (default build/win32-release/win32/halvorn.exe,
                       the 32-bit release; build/win64-release/... is the 64-bit one)
  HALVORN_PROBE        the probe (default build/win32/tests/e2e/halvorn_probe.exe)
  HALVORN_WINEPREFIX   the tests' own Wine prefix (default build/wineprefix);
                       ctest gives each test one of its own
  HALVORN_WINEPREFIX_TEMPLATE  a ready prefix a missing one is copied from
                       (tools/wine-prefix.sh), in place of Wine's own set-up
  HALVORN_SCREENSHOTS  where screenshots go (default build/screenshots)

Only the Python standard library is used.
"""

import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]

MAIN_TITLE = "HalvornV1 "
DIALOG_CLASS = "#32770"
MESSAGE_TEXT_ID = 65535
PICKER_PATH_ID = 1152
ID_OK = 1
ID_CANCEL = 2

# Wine needs a UTF-8 locale to decode command-line arguments (the probe's
# texts) and zh_CN to make the ANSI code page GBK, as on the users' systems.
LOCALE = "zh_CN.UTF-8"

# One probe call starts a Wine process; allow for a loaded machine.
PROBE_TIMEOUT = 60
POLL_INTERVAL = 0.15


def _path_from_env(name, default):
    value = os.environ.get(name)
    return Path(value).resolve() if value else (REPO / default)


def program_exe():
    return _path_from_env("HALVORN_EXE", "build/win32-release/win32/halvorn.exe")


def probe_exe():
    return _path_from_env("HALVORN_PROBE", "build/win32/tests/e2e/halvorn_probe.exe")


def prefix_dir():
    return _path_from_env("HALVORN_WINEPREFIX", "build/wineprefix")


def screenshot_dir():
    return _path_from_env("HALVORN_SCREENSHOTS", "build/screenshots")


class HarnessError(RuntimeError):
    """The test machinery itself failed (not the program under test)."""


# --------------------------------------------------------------------------
# Virtual display


class VirtualDisplay:
    """An Xvfb of our own on the first free display number from :90 up."""

    def __init__(self, first=90, last=160, size=(1024, 768)):
        self.first = first
        self.last = last
        self.size = size
        self.number = None
        self.process = None
        self._log = None

    @property
    def name(self):
        return f":{self.number}"

    @staticmethod
    def _taken(n):
        return Path(f"/tmp/.X11-unix/X{n}").exists() or Path(f"/tmp/.X{n}-lock").exists()

    def _owned(self):
        """Whether the display's lock names our server: when two tests start
        at once on the same number, the one that lost must not take the
        winner's display for its own (its own server quits, but only after
        the winner's may already answer)."""
        try:
            return int(Path(f"/tmp/.X{self.number}-lock").read_text().strip()) == self.process.pid
        except (OSError, ValueError):
            return False

    def _accepts(self):
        if not self._owned():
            return False
        if shutil.which("xdpyinfo"):
            r = subprocess.run(["xdpyinfo", "-display", self.name], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=30)
            return r.returncode == 0
        return Path(f"/tmp/.X11-unix/X{self.number}").exists()

    def start(self, timeout=30):
        if not shutil.which("Xvfb"):
            raise HarnessError("Xvfb is not installed (tools/deps.sh installs it)")
        self._log = tempfile.TemporaryFile()
        for n in range(self.first, self.last):
            if self._taken(n):
                continue
            self.number = n
            self.process = subprocess.Popen(
                ["Xvfb", self.name, "-screen", "0", "%dx%dx24" % self.size, "-nolisten", "tcp"],
                stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log)
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                if self.process.poll() is not None:
                    break  # lost a race for this number to another server
                if self._accepts():
                    return self
                time.sleep(0.1)
            self._stop_process()
        self._log.seek(0)
        raise HarnessError("could not start Xvfb on any display from :%d: %s"
                           % (self.first, self._log.read().decode(errors="replace")[-2000:]))

    def _stop_process(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)
        self.process = None

    def stop(self):
        self._stop_process()
        if self._log:
            self._log.close()
            self._log = None

    def screenshot(self, path, rect=None):
        """Saves the screen, or the part of it inside rect [l, t, r, b], as PNG."""
        path = Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        cmd = ["import", "-display", self.name, "-window", "root"]
        if rect is not None:
            left, top = max(rect[0], 0), max(rect[1], 0)
            right, bottom = min(rect[2], self.size[0]), min(rect[3], self.size[1])
            if right > left and bottom > top:
                cmd += ["-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage"]
        cmd.append(str(path))
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
        return path


# --------------------------------------------------------------------------
# Wine


class Wine:
    """Runs things in the tests' own prefix on a given display."""

    def __init__(self, prefix, display):
        self.prefix = Path(prefix)
        self.display = display
        self._winepaths = {}

    @property
    def env(self):
        env = dict(os.environ)
        env.update({
            "WINEPREFIX": str(self.prefix),
            "LC_ALL": LOCALE,
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "DISPLAY": self.display,
        })
        env.pop("LANGUAGE", None)
        return env

    def prepare(self):
        script = REPO / "tools" / "wine-prefix.sh"
        r = subprocess.run(["bash", str(script), str(self.prefix)], env=self.env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
        if r.returncode != 0:
            raise HarnessError(f"{script} failed: {r.stderr.decode(errors='replace')[-2000:]}")
        # A wineserver left from an earlier run still has the old display.
        self.kill_all()
        self.start_server()

    def start_server(self):
        """Starts the prefix's wineserver ourselves, kept alive until killed.

        Otherwise whichever Wine process comes first starts it, and it
        inherits that process's stdout and stderr: when that was a probe
        call, the pipe stays open as long as the server lives and reading
        the probe's output never ends."""
        subprocess.run(["wineserver", "-p"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    def set_log_pixels(self, dpi):
        """Sets the display scale (96 = 100 %) for the programs started next:
        Wine reads it when its server starts, so the server starts anew."""
        code, _, err = self.run(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                                 "/t", "REG_DWORD", "/d", str(dpi), "/f"])
        if code != 0:
            raise HarnessError(f"could not set LogPixels to {dpi}: {err.decode(errors='replace')[-500:]}")
        self.kill_all()
        self.start_server()

    def kill_all(self):
        """Ends every Wine process of the prefix, the server included."""
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)
        subprocess.run(["wineserver", "-w"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)

    def run(self, args, timeout=PROBE_TIMEOUT):
        """Runs a console program to its end: (exit code, stdout, stderr)."""
        # stderr goes to a file, not a pipe: the Wine services and explorer
        # that a call may start inherit it and live on, and a pipe held by
        # them never reaches its end.
        with tempfile.TemporaryFile() as err:
            r = subprocess.run(["wine", *map(str, args)], env=self.env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=err, timeout=timeout)
            err.seek(0)
            return r.returncode, r.stdout, err.read()

    def popen(self, args, cwd, log):
        return subprocess.Popen(["wine", *map(str, args)], env=self.env, cwd=str(cwd),
                                stdin=subprocess.DEVNULL, stdout=log, stderr=log)

    def windows_path(self, path):
        """The Windows form of a Linux path, as Wine's own programs see it.

        Chinese names come out right only because the env has a UTF-8
        locale: winepath decodes its argument with it."""
        path = str(Path(path).resolve())
        if path not in self._winepaths:
            code, stdout, _ = self.run(["winepath", "-w", path])
            text = stdout.decode("utf-8").strip()
            if code != 0 or not text:
                # The prefix maps the Linux root as drive Z: by default.
                text = "Z:" + path.replace("/", "\\")
            self._winepaths[path] = text
        return self._winepaths[path]


# --------------------------------------------------------------------------
# Window listings


def describe(window):
    """One line about a window for failure messages."""
    return "hwnd=%s class=%r id=%s text=%r visible=%s enabled=%s rect=%s" % (
        window.get("hwnd"), window.get("class"), window.get("id", "-"), window.get("text"),
        window.get("visible"), window.get("enabled"), window.get("rect"))


class Tree:
    """One listing of the windows, with the times the probe ran between:
    what it shows held at some moment inside [started, finished]."""

    def __init__(self, data, started, finished):
        self.windows = data["windows"]
        self.started = started
        self.finished = finished

    def tops(self, title=None, cls=None, pid=None, visible=None):
        found = []
        for w in self.windows:
            if title is not None and w["title"] != title:
                continue
            if cls is not None and w["class"] != cls:
                continue
            if pid is not None and w["pid"] != pid:
                continue
            if visible is not None and w["visible"] != visible:
                continue
            found.append(w)
        return found

    def top(self, title, **kw):
        found = self.tops(title=title, **kw)
        if len(found) != 1:
            raise LookupError(f"{len(found)} top-level windows titled {title!r}")
        return found[0]

    def top_by_hwnd(self, hwnd):
        for w in self.windows:
            if w["hwnd"] == hwnd:
                return w
        raise LookupError(f"no top-level window {hwnd}")

    @staticmethod
    def children(top, parent=None):
        kids = top["children"]
        if parent is None:
            return kids
        # Every descendant of parent, not only its direct children.
        inside = {parent["hwnd"]}
        found = []
        for c in kids:  # parents come before their children
            if c["parent"] in inside:
                inside.add(c["hwnd"])
                found.append(c)
        return found

    def controls(self, top, text=None, cls=None, ctrl_id=None, within=None, visible=None):
        found = []
        for c in self.children(top, within):
            if text is not None and c["text"] != text:
                continue
            if cls is not None and c["class"].lower() != cls.lower():
                continue
            if ctrl_id is not None and c["id"] != ctrl_id:
                continue
            if visible is not None and c["visible"] != visible:
                continue
            found.append(c)
        return found

    def control(self, top, text=None, **kw):
        found = self.controls(top, text=text, **kw)
        if len(found) != 1:
            what = ", ".join(f"{k}={v!r}" for k, v in [("text", text), *kw.items()] if v is not None)
            raise LookupError(f"{len(found)} controls with {what} in {top['title']!r}")
        return found[0]

    def summary(self, limit=60000):
        lines = [f"(listing taken between {self.started:.2f} and {self.finished:.2f})"]
        for w in self.windows:
            lines.append("TOP pid=%s owner=%s title=%r %s" % (w["pid"], w["owner"], w["title"], describe(w)))
            for c in w["children"]:
                lines.append("    parent=%s %s" % (c["parent"], describe(c)))
        text = "\n".join(lines)
        return text if len(text) <= limit else text[:limit] + "\n..."


class Probe:
    """The probe, asked through one Wine process kept for the purpose
    (`halvorn_probe serve`): starting a Wine process for each of a test's
    many polls costs more than the poll. A server that is gone (the prefix's
    processes were ended) is started again on the next call."""

    def __init__(self, wine, exe):
        self.wine = wine
        self.exe = Path(exe)
        self._server = None
        self._server_err = None
        self._pending = b""

    def _start_server(self):
        self.stop_server()
        # stderr to a file, not a pipe: see Wine.run.
        self._server_err = tempfile.TemporaryFile()
        self._server = subprocess.Popen(["wine", str(self.exe), "serve"], env=self.wine.env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self._server_err)
        self._pending = b""

    def stop_server(self):
        if self._server is not None:
            for pipe in (self._server.stdin, self._server.stdout):
                try:
                    pipe.close()
                except OSError:
                    pass
            if self._server.poll() is None:
                self._server.kill()
            self._server.wait(timeout=30)
            self._server = None
        if self._server_err is not None:
            self._server_err.close()
            self._server_err = None

    def _server_gone(self):
        self._server_err.seek(0)
        why = self._server_err.read().decode("utf-8", "replace").strip()
        code = self._server.poll()
        self.stop_server()
        return code, why

    def _fill(self, deadline):
        """Reads what the server has said so far; False when it ended."""
        fd = self._server.stdout.fileno()
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            self.stop_server()
            raise HarnessError(f"halvorn_probe answered nothing in {PROBE_TIMEOUT} s")
        chunk = os.read(fd, 65536)
        self._pending += chunk
        return bool(chunk)

    def _read(self, count, deadline):
        """count bytes of the server's answer, or None when it ended first."""
        while len(self._pending) < count:
            if not self._fill(deadline):
                return None
        taken, self._pending = self._pending[:count], self._pending[count:]
        return taken

    def _read_line(self, deadline):
        while b"\n" not in self._pending:
            if not self._fill(deadline):
                return None
        line, self._pending = self._pending.split(b"\n", 1)
        return line

    def _ask(self, args):
        """(exit code, output, error text) of one command; None as the code
        when the server ended before answering."""
        if self._server is None or self._server.poll() is not None:
            self._start_server()
        request = " ".join(str(a).encode("utf-8").hex() for a in args).encode("ascii") + b"\n"
        deadline = time.monotonic() + PROBE_TIMEOUT
        try:
            self._server.stdin.write(request)
            self._server.stdin.flush()
        except (BrokenPipeError, ValueError):
            # Ended before it read a thing: nothing was done, so ask anew.
            self._start_server()
            self._server.stdin.write(request)
            self._server.stdin.flush()
        header = self._read_line(deadline)
        parts = header.split() if header is not None else []
        if len(parts) != 3:
            code, why = self._server_gone()
            return None, b"", (f"the served probe ended (exit code {code}): {why}").encode()
        code, out_size, err_size = (int(x) for x in parts)
        out = self._read(out_size, deadline)
        err = self._read(err_size, deadline)
        if out is None or err is None:
            code, why = self._server_gone()
            return None, b"", (f"the served probe ended mid-answer (exit code {code}): {why}").encode()
        return code, out, err

    def _call(self, *args):
        code, stdout, stderr = self._ask(args)
        if code != 0:
            raise HarnessError("halvorn_probe %s exited %s: %s" % (
                " ".join(map(str, args)), code, stderr.decode("utf-8", "replace").strip()))
        return stdout

    def tree(self):
        started = time.monotonic()
        # Listing changes nothing, so a listing whose server ended before it
        # answered (the prefix's processes were being ended) is simply asked
        # again; a real refusal from the probe is not.
        for _ in range(3):
            code, raw, stderr = self._ask(["tree"])
            if code is not None:
                break
        if code != 0:
            raise HarnessError("halvorn_probe tree exited %s: %s" % (
                code, stderr.decode("utf-8", "replace").strip()))
        finished = time.monotonic()
        try:
            return Tree(json.loads(raw.decode("utf-8")), started, finished)
        except (UnicodeDecodeError, ValueError) as e:
            raise HarnessError(f"the probe printed no valid JSON ({e}): {raw[:2000]!r}")

    def click(self, hwnd):
        self._call("click", hwnd)

    def set_text(self, hwnd, text):
        self._call("settext", hwnd, text)

    def close(self, hwnd):
        self._call("close", hwnd)

    def key(self, hwnd, vk, ctrl=False, shift=False):
        self._call("key", hwnd, vk, *(["ctrl"] if ctrl else []), *(["shift"] if shift else []))

    def accessible(self, hwnd):
        """What a screen reader is told about the window: role, state, name."""
        return json.loads(self._call("acc", hwnd).decode("utf-8"))

    def edit_view(self, hwnd):
        """Where a one-line edit box shows its first and last character."""
        return json.loads(self._call("editview", hwnd).decode("utf-8"))

    def drop(self, hwnd, *windows_paths):
        """Drops the paths on the window as the shell does."""
        self._call("drop", hwnd, *windows_paths)

    def make_shortcut(self, windows_lnk, windows_target):
        """A shell shortcut (.lnk) at windows_lnk pointing at windows_target."""
        self._call("shortcut", windows_lnk, windows_target)

    def listen_to_events(self, pid, milliseconds):
        """Starts taking down the accessibility events of the process and
        returns once the probe listens; events_heard() gives what it heard.
        Raises unittest.SkipTest when the probe cannot listen to a process
        of the other bitness."""
        err = tempfile.TemporaryFile()
        listener = subprocess.Popen(["wine", str(self.exe), "events", str(pid), str(milliseconds)],
                                    env=self.wine.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=err)
        if listener.stdout.readline().strip() != b"ready":
            code = listener.wait(timeout=PROBE_TIMEOUT)
            listener.stdout.close()
            err.seek(0)
            why = err.read().decode("utf-8", "replace").strip()
            err.close()
            if code == 4:
                raise unittest.SkipTest(why)
            raise HarnessError(f"halvorn_probe events exited {code}: {why}")
        listener.err = err
        return listener

    @staticmethod
    def events_heard(listener):
        out, _ = listener.communicate(timeout=PROBE_TIMEOUT + 600)
        listener.err.close()
        return [json.loads(line) for line in out.decode("utf-8").splitlines() if line.strip()]


# --------------------------------------------------------------------------
# The program under test


class Program:
    """One installed copy of the program and at most one running instance."""

    def __init__(self, harness, install_dir):
        self.harness = harness
        self.install_dir = Path(install_dir)
        self.install_dir.mkdir(parents=True, exist_ok=True)
        self.exe = self.install_dir / "halvorn.exe"
        shutil.copy2(program_exe(), self.exe)
        self.process = None
        self.launched = None
        self._log = None

    @property
    def store_file(self):
        return self.install_dir / "sc.ini"

    def start(self, cwd):
        h = self.harness
        if self.process is not None and self.process.poll() is None:
            raise HarnessError("the program is already running")
        running = h.tree().tops(title=MAIN_TITLE)
        if running:
            raise HarnessError("another instance is already running: %s" % describe(running[0]))
        self.release()
        self._log = open(self.install_dir / "wine.log", "ab")
        self.launched = time.monotonic()
        self.process = h.wine.popen([self.exe], cwd=cwd, log=self._log)
        return self

    def exited(self):
        return self.process is not None and self.process.poll() is not None

    def wait_exit(self, timeout=30):
        self.harness.wait_until(lambda tree: self.exited(), timeout, "the program to exit")
        return self.process.returncode

    def release(self):
        if self._log:
            self._log.close()
            self._log = None


class Harness:
    """A display, a prefix and a probe, and the ways tests wait on them."""

    def __init__(self, screen=(1024, 768), prefix=None, copied_from=None):
        """screen: the virtual screen's size; prefix: a prefix other than the
        tests' own; copied_from: a ready prefix that prefix starts as a fresh
        copy of, for tests that change the prefix's settings."""
        self.screen = screen
        self.prefix = Path(prefix) if prefix else None
        self.copied_from = Path(copied_from) if copied_from else None
        self.display = None
        self.wine = None
        self.probe = None
        self.last_tree = None

    def start(self):
        for exe, what in ((program_exe(), "the program"), (probe_exe(), "the probe")):
            if not exe.is_file():
                raise HarnessError(f"{what} is missing at {exe}: build the MinGW build first "
                                   f"(or set HALVORN_EXE / HALVORN_PROBE)")
        self.display = VirtualDisplay(size=self.screen).start()
        try:
            if self.copied_from:
                self._copy_prefix()
            self.wine = Wine(self.prefix or prefix_dir(), self.display.name)
            self.wine.prepare()
            self.probe = Probe(self.wine, probe_exe())
            # The first Wine process of a prefix starts its services; done
            # here so that a test's first deadline does not pay for it.
            self.tree()
        except BaseException:
            self.stop()
            raise
        return self

    def _copy_prefix(self):
        source = Wine(self.copied_from, self.display.name)
        source.prepare()  # made once, reused by every test module
        source.kill_all()
        shutil.rmtree(self.prefix, ignore_errors=True)
        # The prefix script copies what Wine may write and links the system
        # folders: a second, where a whole copy is over a gigabyte.
        env = dict(source.env, HALVORN_WINEPREFIX_TEMPLATE=str(self.copied_from))
        subprocess.run(["bash", str(REPO / "tools" / "wine-prefix.sh"), str(self.prefix)], env=env, check=True,
                       stdout=subprocess.DEVNULL, timeout=600)

    def stop(self):
        if self.probe:
            try:
                self.probe.stop_server()
            except (OSError, subprocess.SubprocessError):
                pass
        if self.wine:
            try:
                self.wine.kill_all()
            except (OSError, subprocess.SubprocessError):
                pass
        if self.display:
            self.display.stop()

    # -- listings and waiting ------------------------------------------------

    def tree(self):
        self.last_tree = self.probe.tree()
        return self.last_tree

    def wait_until(self, fn, timeout, what):
        """Polls fn(tree) until it returns something truthy, which is returned.

        fn may raise LookupError to say "not there yet". On timeout the
        failure names what was awaited and shows the last listing."""
        deadline = time.monotonic() + timeout
        last_error = None
        while True:
            tree = self.tree()
            try:
                result = fn(tree)
                if result:
                    return result
            except LookupError as e:
                last_error = e
            if time.monotonic() >= deadline:
                detail = f" (last: {last_error})" if last_error else ""
                raise AssertionError(f"timed out after {timeout} s waiting for {what}{detail}\n"
                                     f"{tree.summary()}")
            time.sleep(POLL_INTERVAL)

    # -- finding things ------------------------------------------------------

    def wait_window(self, title, timeout=30, visible=True):
        def found(tree):
            tops = tree.tops(title=title, visible=visible if visible else None)
            if len(tops) > 1:
                raise AssertionError(f"{len(tops)} windows titled {title!r}\n{tree.summary()}")
            return tops[0] if tops else None
        return self.wait_until(found, timeout, f"a window titled {title!r}")

    def control_text(self, top_hwnd, text, **kw):
        tree = self.tree()
        return tree.control(tree.top_by_hwnd(top_hwnd), text, **kw)

    def click_text(self, top_hwnd, text, timeout=15, **kw):
        """Clicks the visible control with exactly this text."""
        control = self.wait_until(
            lambda tree: tree.control(tree.top_by_hwnd(top_hwnd), text, visible=True, **kw),
            timeout, f"a visible control {text!r} to click")
        self.probe.click(control["hwnd"])
        return control

    # -- message boxes -------------------------------------------------------

    def wait_message_box(self, pid, timeout=15):
        """The program's open message box: (hwnd, title, text)."""
        def box(tree):
            for w in tree.tops(cls=DIALOG_CLASS, pid=pid, visible=True):
                texts = tree.controls(w, ctrl_id=MESSAGE_TEXT_ID, cls="Static")
                if texts:
                    return w["hwnd"], w["title"], texts[0]["text"]
            return None
        return self.wait_until(box, timeout, f"a message box of process {pid}")

    def press_message_box_ok(self, box_hwnd, timeout=15):
        tree = self.tree()
        top = tree.top_by_hwnd(box_hwnd)
        buttons = tree.controls(top, ctrl_id=ID_OK) or tree.controls(top, ctrl_id=ID_CANCEL)
        if not buttons:
            raise AssertionError(f"the message box has no OK button\n{tree.summary()}")
        self.probe.click(buttons[0]["hwnd"])
        self.wait_gone(box_hwnd, timeout, "the message box to close")

    # -- the folder picker ---------------------------------------------------

    def wait_folder_picker(self, title, pid, timeout=30):
        def picker(tree):
            for w in tree.tops(title=title, cls=DIALOG_CLASS, pid=pid, visible=True):
                if tree.controls(w, ctrl_id=PICKER_PATH_ID) and tree.controls(w, ctrl_id=ID_OK):
                    return w
            return None
        return self.wait_until(picker, timeout, f"the folder picker {title!r}")

    def choose_folder(self, picker, windows_path, timeout=30):
        tree = self.tree()
        top = tree.top_by_hwnd(picker["hwnd"])
        self.probe.set_text(tree.control(top, ctrl_id=PICKER_PATH_ID)["hwnd"], windows_path)
        self.probe.click(tree.control(top, ctrl_id=ID_OK, cls="Button")["hwnd"])
        self.wait_gone(picker["hwnd"], timeout, "the folder picker to close after OK")

    def cancel_folder_picker(self, picker, timeout=30):
        tree = self.tree()
        top = tree.top_by_hwnd(picker["hwnd"])
        self.probe.click(tree.control(top, ctrl_id=ID_CANCEL, cls="Button")["hwnd"])
        self.wait_gone(picker["hwnd"], timeout, "the folder picker to close after cancel")

    def wait_gone(self, hwnd, timeout, what):
        self.wait_until(lambda tree: all(w["hwnd"] != hwnd for w in tree.windows), timeout, what)

    # -- pictures ------------------------------------------------------------

    def screenshot(self, name, rect=None):
        """Saves build/screenshots/NAME.png: the rectangle, or the whole screen."""
        return self.display.screenshot(screenshot_dir() / f"{name}.png", rect)


class ProgramTestCase(unittest.TestCase):
    """One display and prefix for the class; a fresh install folder, a
    scratch area and no leftover Wine process for every test."""

    harness = None

    @classmethod
    def setUpClass(cls):
        cls.harness = Harness().start()

    @classmethod
    def tearDownClass(cls):
        if cls.harness:
            cls.harness.stop()
            cls.harness = None

    def setUp(self):
        self.h = self.harness
        self.scratch = Path(tempfile.mkdtemp(prefix="halvorn-e2e-"))
        self.programs = []
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.addCleanup(self._end_programs)

    def _end_programs(self):
        leftover = any(p.process is not None and p.process.poll() is None for p in self.programs)
        if leftover:
            self.h.wine.kill_all()
            self.h.wine.start_server()
        for p in self.programs:
            if p.process is not None:
                try:
                    p.process.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    p.process.send_signal(signal.SIGKILL)
                    p.process.wait(timeout=30)
            p.release()

    def stop_program(self, program):
        """Ends the program if a failed step left it running, so that the
        next start does not meet it."""
        if program.process is not None and program.process.poll() is None:
            self.h.wine.kill_all()
            self.h.wine.start_server()
            program.process.wait(timeout=30)

    def stored_bytes(self, program):
        if not program.store_file.is_file():
            self.fail(f"no {program.store_file.name} beside the program in {program.install_dir}; "
                      f"folder holds {sorted(p.name for p in program.install_dir.iterdir())}")
        return program.store_file.read_bytes()

    def install(self, name="install"):
        program = Program(self.h, self.scratch / name)
        self.programs.append(program)
        return program

    def folder(self, relative):
        path = self.scratch / relative
        path.mkdir(parents=True, exist_ok=True)
        return path
