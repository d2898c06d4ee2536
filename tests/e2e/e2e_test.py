"""End-to-end tests of the real program in a real window with the real web view engine.

Run under scripts/with-display (Xvfb, openbox and a session bus). The program is the one built
with the loopback frontend address; its path is the first argument, the unittest names follow.
"""

import fcntl
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import service as svc  # noqa: E402

PROGRAM = None  # set from the command line
SOURCE_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TITLE = "SOLVARI Film — Aile Dostu İzleme"
IDENTIFIER = "com.solvari.film"
SETUP_FAILED = "Failed to setup app: "


def run(*command, check=True):
    return subprocess.run(command, check=check, capture_output=True, text=True, timeout=30).stdout


def find_windows(title_regex):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title_regex],
                         capture_output=True, text=True, timeout=10).stdout
    return [int(w) for w in out.split()]


def wait_for_window(title_regex, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        windows = find_windows(title_regex)
        if windows:
            return windows[0]
        time.sleep(0.1)
    raise AssertionError(f"no window named {title_regex!r} within {timeout}s")


def window_title(window):
    return run("xdotool", "getwindowname", str(window)).strip()


def cardinals(window, prop):
    out = run("xprop", "-id", str(window), "-notype", "-f", prop, "32c", "$0+", prop)
    values = out.split(prop, 1)[1]
    return [int(v) for v in re.findall(r"-?\d+", values)]


def root_cardinals(prop):
    out = run("xprop", "-root", "-notype", "-f", prop, "32c", "$0+", prop)
    return [int(v) for v in re.findall(r"-?\d+", out.split(prop, 1)[1])]


def geometry(window):
    out = run("xwininfo", "-id", str(window))
    field = lambda name: int(re.search(name + r":\s+(-?\d+)", out).group(1))  # noqa: E731
    return {"x": field("Absolute upper-left X"), "y": field("Absolute upper-left Y"),
            "width": field("Width"), "height": field("Height")}


def trunc_div(n, d):
    q = abs(n) // d
    return q if n >= 0 else -q


def activate(window, timeout=10):
    """Raises the window and waits until the window manager reports it active: a key goes to
    whichever window has the focus."""
    deadline = time.monotonic() + timeout
    while True:
        run("xdotool", "windowactivate", str(window), check=False)
        if run("xdotool", "getactivewindow", check=False).strip() == str(window):
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"window {window} did not become active within {timeout}s")
        time.sleep(0.1)


def close_as_user(window):
    """Alt+F4 on the window, which the window manager turns into a close request."""
    activate(window)
    run("xdotool", "key", "--clearmodifiers", "alt+F4")


def icon_argb():
    """The default window icon's pixels as _NET_WM_ICON cardinals (ARGB)."""
    text = open(os.path.join(SOURCE_ROOT, "src", "app", "default_window_icon.inc")).read()
    body = "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("//"))
    data = [int(b, 16) for b in re.findall(r"0x([0-9a-fA-F]{2})", body)]
    assert len(data) == 16 * 16 * 4
    return [(data[i + 3] << 24) | (data[i] << 16) | (data[i + 1] << 8) | data[i + 2]
            for i in range(0, len(data), 4)]


def click(window, x, y):
    """A press of the first button at x, y of the window's client area, as a user's."""
    run("xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", "1")


def magenta_share(window):
    """The share of the window's client area that shows pure magenta (ff00ff)."""
    image = subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"],
                           check=True, capture_output=True, timeout=30).stdout
    sampled = range(0, len(image) - 2, 3 * 7)  # every seventh pixel
    magenta = sum(1 for i in sampled if image[i:i + 3] == b"\xff\x00\xff")
    return magenta / len(sampled) if sampled else 0.0


class ProgramTest(unittest.TestCase):
    """Each test: a fresh home and data folders, the test service, and the program."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kabuk-e2e-")
        self.home = os.path.join(self.root, "home")
        self.data_home = os.path.join(self.root, "data", "missing", "share")
        self.downloads = os.path.join(self.home, "Downloads-test")
        config = os.path.join(self.home, ".config")
        os.makedirs(config)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write(f'XDG_DOWNLOAD_DIR="{self.downloads}"\n')
        runtime = os.path.join(self.root, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=self.data_home,
                        XDG_CONFIG_HOME=config, XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        XDG_RUNTIME_DIR=runtime, XDG_DOWNLOAD_DIR=self.downloads)
        self.env.pop("KABUK_WEBVIEW_AUTOMATION", None)
        self.service = svc.TestService().start()
        self.processes = []

    def tearDown(self):
        self.kill_started()
        self.service.stop()
        shutil.rmtree(self.root, ignore_errors=True)

    def kill_started(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=10)

    def start(self, program=None, env=None, stderr=subprocess.PIPE, args=(), stdout=subprocess.DEVNULL):
        process = subprocess.Popen([program or PROGRAM, *args], env=env or self.env,
                                   stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr)
        self.processes.append(process)
        return process

    def finish(self, process, timeout=20):
        """Exit status and standard error text."""
        _, err = process.communicate(timeout=timeout)
        return process.returncode, (err or b"").decode("utf-8", "replace")

    def start_on(self, body, **kwargs):
        self.service.pages["/"] = svc.page(body)
        process = self.start(**kwargs)
        window = wait_for_window("^" + TITLE + "$")
        return process, window

    def data_folder(self):
        return os.path.join(self.data_home, IDENTIFIER)


class WindowTest(ProgramTest):
    def test_window_title_size_place_hints_and_icon_then_user_close_exits_0(self):
        process, window = self.start_on("<script>report('loaded', location.href)</script>")
        self.assertEqual(self.service.wait_for_report("loaded"), svc.ADDRESS)
        self.assertEqual(window_title(window), TITLE)

        g = geometry(window)
        self.assertEqual((g["width"], g["height"]), (1280, 800))
        left, right, top, _bottom = cardinals(window, "_NET_FRAME_EXTENTS")
        work_left, work_top, work_width, work_height = root_cardinals("_NET_WORKAREA")[:4]
        expected_x = work_left + trunc_div(work_width - (1280 + left + right), 2)
        expected_y = work_top + trunc_div(work_height - (800 + top), 2)
        self.assertEqual((g["x"] - left, g["y"] - top), (expected_x, expected_y))

        hints = run("xprop", "-id", str(window), "WM_NORMAL_HINTS")
        self.assertIn("minimum size: 900 by 600", hints)

        icon = cardinals(window, "_NET_WM_ICON")
        self.assertEqual(icon[:2], [16, 16])
        self.assertEqual(len(icon), 2 + 256, "one 16 x 16 icon and no large one")
        self.assertEqual(icon[2:], icon_argb())

        close_as_user(window)
        self.assertEqual(self.finish(process)[0], 0)

    def test_sigterm_exits_0(self):
        process, _ = self.start_on("<p>running</p>")
        process.send_signal(signal.SIGTERM)
        self.assertEqual(self.finish(process)[0], 0)

    def test_page_title_never_followed(self):
        process, window = self.start_on(
            "<script>document.title = 'Başka başlık'; setTimeout(() => report('titled', document.title), 300)</script>")
        self.assertEqual(self.service.wait_for_report("titled"), "Başka başlık")
        time.sleep(0.3)
        self.assertEqual(window_title(window), TITLE)


class DisplayTest(ProgramTest):
    def test_without_display_the_main_thread_reports_and_exits_101(self):
        env = dict(self.env)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        status, err = self.finish(self.start(env=env))
        self.assertEqual(status, 101, err)
        self.assertRegex(err, r"\nthread 'main' \(\d+\) failed at .*:\d+:\d+:\nfailed to open the display")

    def test_closed_standard_error_keeps_the_statuses(self):
        env = dict(self.env)
        env.pop("DISPLAY", None)
        process = subprocess.Popen([PROGRAM], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   preexec_fn=lambda: os.close(2))
        self.processes.append(process)
        self.assertEqual(process.wait(timeout=20), 101)

        process = subprocess.Popen([PROGRAM], env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   preexec_fn=lambda: os.close(2))
        self.processes.append(process)
        self.service.wait_for_request("/")
        wait_for_window("^" + TITLE + "$")
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=20), 0)


class DataFolderTest(ProgramTest):
    def test_created_on_first_start_and_kept_with_cookie_and_storage(self):
        self.assertFalse(os.path.exists(os.path.dirname(self.data_home)))
        process, window = self.start_on("""<script>
            document.cookie = 'kabuk=remembered; max-age=86400; path=/';
            localStorage.setItem('kabuk', 'stored');
            report('set', document.cookie)</script>""")
        self.assertEqual(self.service.wait_for_report("set"), "kabuk=remembered")
        self.assertTrue(os.path.isdir(self.data_folder()))
        time.sleep(1.5)  # let the engine write its storage
        close_as_user(window)
        self.assertEqual(self.finish(process)[0], 0)

        self.service.reports.clear()
        process, window = self.start_on(
            "<script>report('found', [document.cookie, localStorage.getItem('kabuk')])</script>")
        self.assertEqual(self.service.wait_for_report("found"), ["kabuk=remembered", "stored"])
        process.send_signal(signal.SIGTERM)
        self.assertEqual(self.finish(process)[0], 0)

    def test_without_home_the_folder_is_under_the_password_databases_home(self):
        # The folder is the real user's: runs on the same machine take turns, and it is removed
        # afterwards only when this test made it.
        lock = open(os.path.join(tempfile.gettempdir(), "kabuk-e2e-user-data-folder.lock"), "w")
        self.addCleanup(lock.close)
        fcntl.flock(lock, fcntl.LOCK_EX)
        folder = os.path.join(pwd.getpwuid(os.getuid()).pw_dir, ".local", "share", IDENTIFIER)
        made = folder
        while not os.path.exists(os.path.dirname(made)):
            made = os.path.dirname(made)
        if not os.path.lexists(made):
            self.addCleanup(shutil.rmtree, made, ignore_errors=True)
        env = dict(self.env)
        env.pop("HOME")
        env.pop("XDG_DATA_HOME")
        cookie = "kabuk=" + os.path.basename(self.root)

        process, window = self.start_on(f"""<script>
            document.cookie = '{cookie}; max-age=86400; path=/';
            report('set', document.cookie)</script>""", env=env)
        self.assertEqual(self.service.wait_for_report("set"), cookie)
        self.assertTrue(os.path.isdir(folder))
        time.sleep(1.5)  # let the engine write its storage
        close_as_user(window)
        self.assertEqual(self.finish(process)[0], 0)
        self.assertNotEqual(os.listdir(folder), [])

        self.service.reports.clear()
        process, window = self.start_on("<script>report('found', document.cookie)</script>", env=env)
        self.assertEqual(self.service.wait_for_report("found"), cookie)
        process.send_signal(signal.SIGTERM)
        self.assertEqual(self.finish(process)[0], 0)

    def test_file_at_the_folder_path_fails_as_the_engine(self):
        os.makedirs(self.data_home)
        with open(self.data_folder(), "w") as f:
            f.write("not a folder")
        status, err = self.finish(self.start())
        self.assertEqual(status, 101, err)
        self.assertIn(SETUP_FAILED, err)
        self.assertIn(self.data_folder(), err)
        self.assertTrue(os.path.isfile(self.data_folder()))

    def test_parent_that_is_a_file_fails_setup(self):
        os.makedirs(self.root + "/x")
        with open(self.root + "/x/file-not-dir", "w") as f:
            f.write("x")
        env = dict(self.env, XDG_DATA_HOME=self.root + "/x/file-not-dir")
        status, err = self.finish(self.start(env=env))
        self.assertEqual(status, 101, err)
        self.assertIn(SETUP_FAILED + "Not a directory (os error 20)\n", err)


class PageBehaviourTest(ProgramTest):
    def test_new_windows_are_never_opened(self):
        # Pressed with real input, so that the engine asks the shell instead of blocking a
        # pop-up opened without a user gesture.
        process, window = self.start_on("""
            <style>body { margin: 0 } #blank, #open { position: fixed; left: 0; width: 400px;
              height: 200px; display: block; border: 0; padding: 0 }</style>
            <a id=blank href="/other" target="_blank" style="top: 0">new</a>
            <button id=open style="top: 300px">open</button>
            <script>
            document.getElementById('blank').addEventListener('click', () => report('link pressed', true));
            document.getElementById('open').addEventListener('click', () => {
              const opened = window.open('/other');
              report('opened', opened === null ? null : 'a window');
            });
            report('ready', true);
            </script>""")
        self.service.wait_for_report("ready")
        click(window, 200, 100)
        self.assertTrue(self.service.wait_for_report("link pressed"))
        click(window, 200, 400)
        self.assertIsNone(self.service.wait_for_report("opened"))

        time.sleep(1.0)
        self.assertEqual(find_windows("."), [window], "only the main window is shown")
        paths = [r["path"] for r in self.service.requests]
        self.assertNotIn("/other", paths)
        self.assertEqual(paths.count("/"), 1, "the page did not navigate")
        self.assertIsNone(process.poll())

    # Fills the window with one colour, reports from a timer with the history's length, and
    # closes itself at the thirtieth report; PRELUDE runs first.
    CLOSING_PAGE = """
        <style>html, body { margin: 0; height: 100%; background: #ff00ff }</style>
        <script>
        PRELUDE
        let ticks = 0;
        setInterval(() => {
          report('tick', {tick: ++ticks, history: history.length});
          if (ticks === 30) window.close();
        }, 100);
        </script>"""

    def test_window_close_removes_the_page_and_leaves_the_empty_window_running(self):
        closing = lambda prelude: svc.page(self.CLOSING_PAGE.replace("PRELUDE", prelude))  # noqa: E731
        navigate = "addEventListener('load', () => setTimeout(() => location.assign('/next'), 0));"
        cases = [  # what the page does first, the history's length then, the pages served
            ("first page", 1, {"/": closing("")}),
            ("after pushState", 2, {"/": closing("history.pushState(null, '', '/pushed');")}),
            ("after a navigation", 2, {"/": svc.page(f"<script>{navigate}</script>"), "/next": closing("")}),
        ]
        for name, history, pages in cases:
            with self.subTest(name):
                self.kill_started()  # a failed case's program and window
                self.service.reports.clear()
                self.service.pages.update(pages)
                process = self.start()
                window = wait_for_window("^" + TITLE + "$")
                self.assertEqual(self.service.wait_for_report("tick")["history"], history)
                deadline = time.monotonic() + 2
                while magenta_share(window) < 0.9 and time.monotonic() < deadline:
                    time.sleep(0.1)
                self.assertGreater(magenta_share(window), 0.9, "the page is shown before it closes itself")
                self.assertLess(self.last_tick(), 30, "shown while the page still runs")

                # Closing the page may cut off the request of the thirtieth report itself.
                deadline = time.monotonic() + 20
                while self.last_tick() < 29 and time.monotonic() < deadline:
                    time.sleep(0.1)
                time.sleep(1.0)
                self.assertIn(self.last_tick(), (29, 30), "no report from the page's timer once it is gone")
                self.assertEqual(magenta_share(window), 0.0, "the client area shows no page")

                self.assertIsNone(process.poll())
                self.assertEqual(find_windows("^" + TITLE + "$"), [window])
                close_as_user(window)
                self.assertEqual(self.finish(process)[0], 0)

    def test_a_frame_does_not_close_the_page(self):
        # With history behind the page, so that a foreign frame's top.close() is refused as in
        # any browser; a frame's own window.close() is refused always. Nor can a frame reach the
        # shell's close by its message handler's name.
        frame = "<script>window.close(); CLOSE_TOP report('frame closed', location.host)</script>"
        self.service.pages["/frame"] = svc.page(frame.replace("CLOSE_TOP", ""))
        self.service.pages["/foreign"] = svc.page(frame.replace(
            "CLOSE_TOP", "top.close(); try { webkit.messageHandlers.close.postMessage(null) } catch (e) {}"))
        foreign = f"http://localhost:{svc.PORT}/foreign"
        process, window = self.start_on(f"""
            <script>
            history.pushState(null, '', '/pushed');
            let ticks = 0;
            setInterval(() => report('tick', {{tick: ++ticks}}), 100);
            for (const src of ['/frame', '{foreign}']) {{
              const frame = document.createElement('iframe');
              frame.src = src;
              document.body.append(frame);
            }}
            </script>""")
        frames = sorted([f"{svc.HOST}:{svc.PORT}", f"localhost:{svc.PORT}"])
        deadline = time.monotonic() + 20
        while sorted(r["value"] for r in list(self.service.reports) if r.get("name") == "frame closed") != frames:
            if time.monotonic() > deadline:
                self.fail(f"both frames report once they called close; got {self.service.reports}")
            time.sleep(0.1)
        ticks = self.last_tick()
        time.sleep(1.0)
        self.assertGreater(self.last_tick(), ticks + 5, "the page still runs")
        self.assertIsNone(process.poll())

    def last_tick(self):
        return max([r["value"]["tick"] for r in list(self.service.reports) if r.get("name") == "tick"],
                   default=0)

    def test_attachment_lands_in_the_download_folder(self):
        process, _ = self.start_on("<a id=d href='/download'>get</a><script>document.getElementById('d').click()</script>")
        target = os.path.join(self.downloads, svc.ATTACHMENT_NAME)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if os.path.isfile(target) and open(target, "rb").read() == svc.ATTACHMENT_BODY:
                break
            time.sleep(0.1)
        self.assertTrue(os.path.isfile(target), os.listdir(self.home))
        self.assertEqual(open(target, "rb").read(), svc.ATTACHMENT_BODY)

    def test_audio_plays_without_a_gesture(self):
        self.start_on("""<audio id=a src="/tone.wav" autoplay></audio><script>
            const a = document.getElementById('a');
            a.addEventListener('playing', () => report('media', 'playing'));
            a.addEventListener('error', () => report('media', 'error ' + (a.error && a.error.code)));
            a.play().catch(e => report('media', 'refused ' + e.name));
            </script>""")
        self.assertEqual(self.service.wait_for_report("media"), "playing")


class MissingEngineTest(ProgramTest):
    def test_dialog_link_ok_then_report_and_101(self):
        # A copy of the program without the engine module beside it.
        alone = os.path.join(self.root, "bin")
        os.makedirs(alone)
        program = shutil.copy(PROGRAM, alone)

        # The default handler for https addresses records what it is asked to open.
        opened = os.path.join(self.root, "opened.txt")
        apps = os.path.join(self.data_home, "applications")
        os.makedirs(apps)
        with open(os.path.join(apps, "kabuk-test-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test browser\n"
                    f"Exec=sh -c 'echo \"$1\" >> {opened}' sh %u\n"
                    "MimeType=x-scheme-handler/https;x-scheme-handler/http;\n")
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/https=kabuk-test-browser.desktop\n"
                    "x-scheme-handler/http=kabuk-test-browser.desktop\n")
        env = dict(self.env, XDG_DATA_DIRS="/usr/local/share:/usr/share")

        process = self.start(program=program, env=env)
        dialog = wait_for_window("^Error$")
        # The main window was made first and stays behind the dialog until it closes.
        self.assertTrue(find_windows("^" + TITLE + "$"))
        self.assertTrue(os.path.isdir(self.data_folder()))

        activate(dialog)
        run("xdotool", "key", "shift+Tab", "Return")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not os.path.exists(opened):
            time.sleep(0.1)
        self.assertEqual(open(opened).read().strip(), "https://webkitgtk.org/")
        self.assertEqual(find_windows("^Error$"), [dialog], "the link keeps the dialog open")

        activate(dialog)
        run("xdotool", "key", "Tab", "Return")
        status, err = self.finish(process)
        self.assertEqual(status, 101, err)
        self.assertIn(SETUP_FAILED + "Could not find the webview runtime, make sure it is installed\n", err)
        self.assertEqual(find_windows("^" + TITLE + "$"), [])


class HostTest(ProgramTest):
    """The real host under a context that the program never has (tests/host/host_helper.cpp)."""

    REPORT = (r"\nthread 'main' \(\d+\) failed at {file}:\d+:\d+:\n{message}\n"
              r"note: run the program under a debugger \(gdb: run, then bt\) to see a stack trace\n")

    def run_helper(self, *args):
        return self.finish(self.start(program=os.environ["KABUK_HOST_HELPER"], args=args))

    def test_exception_escaping_a_callback_of_the_loop_is_a_fatal_failure(self):
        status, err = self.run_helper("throwing-setup-hook")
        self.assertEqual(status, 101, err)
        self.assertRegex(err, "^" + self.REPORT.format(file=r"src/kabuk/host/linux/host_loop\.cpp",
                                                       message="the setup hook threw") + "$")

    def test_invalid_window_icon_fails_the_setup_step(self):
        # (width, height, bytes): a side of 0, a byte count that is no multiple of 4, and one
        # that is but does not match the sides.
        for width, height, size in [(0, 16, 0), (16, 0, 0), (16, 16, 1023), (16, 15, 1024)]:
            with self.subTest(width=width, height=height, bytes=size):
                status, err = self.run_helper("icon", str(width), str(height), str(size))
                self.assertEqual(status, 101, err)
                self.assertRegex(err, "^" + self.REPORT.format(
                    file=r"src/kabuk/app/application\.cpp", message=SETUP_FAILED + "invalid icon") + "$")
                self.assertFalse(os.path.exists(self.data_folder()), "refused before the data folder")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
