"""End-to-end tests of the window when the engine's web process for its page ends.

The program runs on a page of the loopback test service; the test kills the page's web process
as a crash or an out-of-memory kill would, and looks at the window and at the service.
"""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bridge_test as bridge  # noqa: E402
import e2e_test as e2e  # noqa: E402

WATCH = "/watch?film=7"
# Each load of the page reports how the bridge answers a command that no page is granted.
LOADED = "report('loaded', await invokeOutcome(%r, {title: 'x'}));" % bridge.SET_TITLE
PAGE_COLOUR = (0x12, 0x3C, 0x69)
PAGE_STYLE = "<style>html{background:#%02x%02x%02x;color:#fff;font:32px sans-serif}</style>" % PAGE_COLOUR


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def web_processes(pid):
    """The program's web processes (not its network process)."""
    found = set()
    for child in descendants(pid):
        try:
            with open(f"/proc/{child}/cmdline", "rb") as f:
                argv0 = f.read().split(b"\0", 1)[0]
        except OSError:
            continue
        if os.path.basename(argv0) == b"WebKitWebProcess":
            found.add(child)
    return found


def screenshot(window):
    """The window's picture, scaled down so that the engine's varying text smoothing is lost."""
    shot = subprocess.run(["import", "-window", str(window), "png:-"], capture_output=True, timeout=20).stdout
    return subprocess.run(["convert", "png:-", "-scale", "80x50!", "rgb:-"], input=shot, capture_output=True,
                          timeout=20).stdout


def same_picture(a, b):
    return a is not None and b is not None and len(a) == len(b) and max(abs(x - y) for x, y in zip(a, b)) <= 8


def shows_page(shot):
    """Whether the service's page is painted: its colour fills the top left corner."""
    return shot is not None and max(abs(x - y) for x, y in zip(shot[:3], PAGE_COLOUR)) <= 8


def settled_screenshot(window, differs_from=None, timeout=15):
    """A screenshot of the window once two in a row agree and differ from `differs_from`."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        shot = screenshot(window)
        if same_picture(shot, last) and not same_picture(shot, differs_from):
            return shot
        if time.monotonic() > deadline:
            raise AssertionError(f"the window did not settle on a new picture within {timeout}s")
        last = shot
        time.sleep(0.3)


def wait_for_picture(window, test, what):
    return wait_until(lambda: (lambda shot: shot if test(shot) else None)(screenshot(window)), what)


def wait_until(condition, what, timeout=15):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} within {timeout}s")
        time.sleep(0.2)


class WebProcessEndTest(bridge.BridgeTest):
    def loads(self):
        return [r["path"] for r in self.service.requests if r["method"] == "GET"]

    def wait_for_load(self, count):
        """The page's report of its `count`-th load: a refused invoke, seen through the bridge."""
        wait_until(lambda: len([r for r in self.service.reports if r.get("name") == "loaded"]) >= count,
                   f"no load {count} reported", timeout=30)
        seen = [r["value"] for r in self.service.reports if r.get("name") == "loaded"][count - 1]
        self.assertEqual(seen, {"state": "rejected", "value": bridge.not_allowed(bridge.SET_TITLE)})

    def kill_web_process(self, process):
        """Kills the page's web process and waits for the new one that takes its place."""
        killed = wait_until(lambda: web_processes(process.pid), "no web process")
        for pid in killed:
            os.kill(pid, signal.SIGKILL)
        wait_until(lambda: web_processes(process.pid) - killed, "no new web process")

    def test_killed_web_process_shows_the_stopped_page_whose_link_loads_the_page_again(self):
        # The page shown is not the frontend address: it is the one to load again.
        process, window = self.start_on_page("location.replace('/watch?film=7#scene');",
                                             pages={"/watch": (LOADED, PAGE_STYLE + "<h1>SOLVARI page</h1>")})
        self.wait_for_load(1)
        page = wait_for_picture(window, shows_page, "the page is not painted")

        self.kill_web_process(process)
        stopped = settled_screenshot(window, differs_from=page)
        self.assertEqual(self.loads(), ["/", WATCH], "the stopped page asks the service for nothing")

        e2e.activate(window)
        e2e.run("xdotool", "key", "--clearmodifiers", "Tab", "Return")
        self.wait_for_load(2)
        self.assertEqual(self.loads(), ["/", WATCH, WATCH])
        wait_for_picture(window, shows_page, "the page is not painted again")

        # At once again: the stopped page comes back and stays, with no further load.
        self.kill_web_process(process)
        wait_for_picture(window, lambda shot: same_picture(shot, stopped), "the stopped page is not shown again")
        time.sleep(3)
        self.assertEqual(self.loads(), ["/", WATCH, WATCH])
        self.assertTrue(same_picture(screenshot(window), stopped), "the stopped page stays")
        self.assertIsNone(process.poll())
        self.finish_and_check_stderr(process, window)

    def test_stopped_page_whose_own_process_ends_at_once_is_not_started_again(self):
        process, window = self.start_on_page(LOADED, PAGE_STYLE)
        self.wait_for_load(1)
        page = wait_for_picture(window, shows_page, "the page is not painted")
        self.kill_web_process(process)
        settled_screenshot(window, differs_from=page)
        # The stopped page's own process, shown a moment ago, before the user has done anything.
        for pid in web_processes(process.pid):
            os.kill(pid, signal.SIGKILL)
        time.sleep(3)
        self.assertEqual(web_processes(process.pid), set(), "no process is started in a loop")
        self.assertEqual(self.loads(), ["/"])
        self.finish_and_check_stderr(process, window)


if __name__ == "__main__":
    e2e.PROGRAM = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
