#!/usr/bin/env python3
"""The Windows program under Wine, seen from outside: its window, its dialog, its data folder,
its exit statuses and its report.

Usage: wine_test.py EXE PROBE_EXE ALLOCATION_HELPER_EXE SOURCE_DIR

Needs DISPLAY (an X server with a window manager) and WINEPREFIX (a prepared prefix of its
own) in the environment; scripts/test-windows provides both. WINE names the wine binary.
"""

import glob
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time
import unittest

EXE = PROBE = HELPER = SOURCE = None
WINE = os.environ.get("WINE", "/usr/lib/wine/wine64")
TITLE = "SOLVARI Film — Aile Dostu İzleme"
IDENTIFIER = "com.solvari.film"
MISSING_ENGINE_REPORT = "Failed to setup app: Could not find the webview runtime, make sure it is installed\n"
CLIENT_KEY = r"Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
KEYS = {"user": "HKCU\\" + CLIENT_KEY,
        "machine": "HKLM\\SOFTWARE\\WOW6432Node\\" + CLIENT_KEY[len("Software\\"):]}


def run(*command, check=True):
    return subprocess.run(command, capture_output=True, text=True, timeout=120, check=check)


def x_windows(name_pattern, visible=False):
    found = run("xdotool", "search", *(["--onlyvisible"] if visible else []), "--name", name_pattern,
                check=False)
    return [int(w) for w in found.stdout.split()]


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what}")


def probe(*arguments):
    out = run(WINE, str(PROBE), *arguments, check=False).stdout
    return {line.split()[0]: [int(v) if re.fullmatch(r"-?\d+", v) else v for v in line.split()[1:]]
            for line in out.splitlines() if line.strip()}


def trunc_div(a, b):
    return int(a / b)  # toward zero, as a signed integer division in C


def data_folders():
    return glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c/users/*/AppData/Local", IDENTIFIER))


def default_window_icon():
    text = (SOURCE / "src/app/default_window_icon.inc").read_text()
    text = "\n".join(l for l in text.splitlines() if not l.lstrip().startswith("//"))
    return bytes(int(v, 16) for v in re.findall(r"0x([0-9a-fA-F]{2})\b", text))


class Program:
    """One run of the program with its standard error stream in a file."""

    def __init__(self, environment=None, command=None):
        self.stderr = tempfile.TemporaryFile()  # closed by the Program's end
        self.process = subprocess.Popen([WINE, *(command or [str(EXE)])], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr,
                                        env={**os.environ, **(environment or {})})

    def wait(self, timeout=60):
        status = self.process.wait(timeout=timeout)
        self.stderr.seek(0)
        return status, self.stderr.read().decode("utf-8")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr.close()


def set_registered_version(where, value):
    if value is None:
        run(WINE, "reg", "delete", KEYS[where], "/f", check=False)
    else:
        run(WINE, "reg", "add", KEYS[where], "/v", "pv", "/t", "REG_SZ", "/d", value, "/f")


def remove_registered_runtimes():
    """What an engine's installer leaves in the registry, of every channel, machine and user."""
    for where in KEYS:
        set_registered_version(where, None)
    for root in ("HKLM", "HKCU"):
        run(WINE, "reg", "delete", root + r"\Software\Microsoft\EdgeUpdate\ClientState", "/reg:32", "/f",
            check=False)


class WineTest(unittest.TestCase):
    def setUp(self):
        self.program = None
        remove_registered_runtimes()

    def tearDown(self):
        if self.program:
            self.program.kill()
        remove_registered_runtimes()
        # Let the prefix settle: no window of the last run may be found by the next.
        wait_for(lambda: not x_windows("^Error$") and not x_windows("^" + TITLE + "$"), 20, "windows to close")

    def start_until_dialog(self, environment=None):
        # Wine creates the dialog's X window before it maps it: only a mapped one can be used.
        self.program = Program(environment)
        return wait_for(lambda: x_windows("^Error$", visible=True), 60, "the missing-engine dialog")[0]

    def press_in_dialog(self, dialog, key):
        # A key goes to whichever window has the focus: first make sure that is the dialog.
        def active():
            run("xdotool", "windowactivate", str(dialog), check=False)
            return run("xdotool", "getactivewindow", check=False).stdout.strip() == str(dialog)
        wait_for(active, 20, "the dialog to take the focus")
        run("xdotool", "key", "--clearmodifiers", key)


class MissingEngine(WineTest):
    def test_window_dialog_and_data_folder_then_101_after_ok(self):
        for folder in data_folders():
            os.rmdir(folder)
        dialog = self.start_until_dialog()

        # The main window stands behind the dialog with its title, centred in the work area of
        # the primary monitor as the system reports it.
        facts = probe("window", TITLE)
        self.assertIn("window", facts, facts)
        work_left, work_top, work_width, work_height = facts["work"]
        frame_left, frame_right, frame_top, _ = facts["frame"]
        outer_width, outer_height = 1280 + frame_left + frame_right, 800 + frame_top
        x = work_left + trunc_div(work_width - outer_width, 2)
        y = work_top + trunc_div(work_height - outer_height, 2)
        self.assertEqual(facts["window"][:2], [x, y])
        self.assertEqual(facts["client"], [x + frame_left, y + frame_top, 1280, 800])

        # The X window of the client area, seen by the X server.
        main = x_windows("^" + TITLE + "$")
        self.assertEqual(len(main), 1)
        info = run("xwininfo", "-id", str(main[0])).stdout
        geometry = [int(re.search(rf"{k}:\s+(-?\d+)", info).group(1))
                    for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
        self.assertEqual(geometry, [x + frame_left, y + frame_top, 1280, 800])

        # The title-bar icon is the default window icon, pixel for pixel.
        icon = run("xprop", "-id", str(main[0]), "-notype", "32c", "_NET_WM_ICON").stdout
        numbers = [int(n) for n in re.findall(r"\d+", icon.split("=", 1)[1])]
        icons, at = {}, 0
        while at + 2 <= len(numbers):
            width, height = numbers[at], numbers[at + 1]
            icons[(width, height)] = numbers[at + 2:at + 2 + width * height]
            at += 2 + width * height
        self.assertIn((16, 16), icons)
        rgba = b"".join(bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24)) for p in icons[(16, 16)])
        self.assertEqual(rgba.hex(), default_window_icon().hex())

        # The data folder was created before the engine was looked at.
        self.assertEqual(len(data_folders()), 1)

        self.press_in_dialog(dialog, "Return")
        status, report = self.program.wait()
        self.assertEqual(status, 101)
        self.assertRegex(report, r"^\nthread 'main' \(\d+\) failed at [^\n]+:\d+:\d+:\n")
        self.assertTrue(report.split("\n", 2)[2].startswith(MISSING_ENGINE_REPORT), report)
        self.assertEqual(report.count("failed at"), 1)

    # The close box: the window manager asks the dialog to close (_NET_CLOSE_WINDOW, answered
    # with WM_DELETE_WINDOW), whatever has the focus. (Wine 8's task dialog ignores Escape.)
    def test_closing_the_dialog_window_ends_it_too(self):
        run("wmctrl", "-i", "-c", hex(self.start_until_dialog()))
        status, report = self.program.wait()
        self.assertEqual(status, 101)
        self.assertIn("\n" + MISSING_ENGINE_REPORT, report)

    def test_quit_message_to_the_main_thread_ends_with_0(self):
        self.start_until_dialog()
        self.assertIn("posted", probe("quit", EXE.name))
        status, report = self.program.wait()
        self.assertEqual(status, 0)
        self.assertEqual(report, "")


class InvalidIcon(WineTest):
    """The real host with a default window icon that fails the checks (tests/host/host_helper.cpp)."""

    def test_fails_the_setup_step(self):
        # (width, height, bytes): a side of 0, a byte count that is no multiple of 4, and one
        # that is but does not match the sides.
        for width, height, size in [(0, 16, 0), (16, 0, 0), (16, 16, 1023), (16, 15, 1024)]:
            with self.subTest(width=width, height=height, bytes=size):
                self.program = Program(command=[os.environ["KABUK_HOST_HELPER"], "icon",
                                                str(width), str(height), str(size)])
                status, report = self.program.wait()
                self.assertEqual(status, 101)
                self.assertRegex(report, r"^\nthread 'main' \(\d+\) failed at [^\n]+:\d+:\d+:\n"
                                         r"Failed to setup app: invalid icon\n")
                self.assertEqual(report.count("failed at"), 1)
                self.program.kill()


class AllocationFailure(unittest.TestCase):
    def test_ends_through_fail_fast_with_its_line(self):
        # Run by the probe, which reads the whole 32-bit exit code (Wine's own status keeps only
        # its low byte).
        path = run(WINE, "winepath", "-w", str(HELPER)).stdout.strip()
        result = run(WINE, str(PROBE), "run", path, check=False)
        self.assertIn("exit c0000409\n", result.stdout)  # STATUS_STACK_BUFFER_OVERRUN
        self.assertIn("memory allocation of 9223372036854775807 bytes failed\n", result.stderr)


def main(extra_paths=0):
    """Runs the calling script's cases: the program's four paths, then `extra_paths` more, come
    from the command line; returns the extra ones."""
    global EXE, PROBE, HELPER, SOURCE
    for name in ("DISPLAY", "WINEPREFIX"):
        if not os.environ.get(name):
            sys.exit(f"{name} is not set: run scripts/test-windows")
    paths = [pathlib.Path(a) for a in sys.argv[1:5 + extra_paths]]
    EXE, PROBE, HELPER, SOURCE = paths[:4]
    return paths[4:], sys.argv[:1] + sys.argv[5 + extra_paths:]


if __name__ == "__main__":
    _, arguments = main()
    unittest.main(argv=arguments, verbosity=2)
