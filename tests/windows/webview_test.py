#!/usr/bin/env python3
"""The Windows program's web view under Wine, against the stand-in runtime: what the program asks of
the engine (the stand-in records every call, in order, with its values) and what it answers to a
page that the stand-in plays.

Usage: webview_test.py EXE PROBE_EXE ALLOCATION_HELPER_EXE SOURCE_DIR STANDIN_DLL

Needs what wine_test.py needs (scripts/test-windows provides it).
"""

import json
import os
import pathlib
import re
import shutil
import unittest

import wine_test as wine

STANDIN = None
STABLE = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
CLIENT_STATE = r"HKLM\Software\Microsoft\EdgeUpdate\ClientState" + "\\" + STABLE
THEME_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
RUNTIME = "kabuk-webview-test"  # below drive C:
VERSION = "143.0.3650.58"
FRONTEND = "https://film.solvari.com/"
ORIGIN = "https://film.solvari.com"
REFUSED = "Command plugin:window|set_title not allowed by ACL"
ARGUMENTS = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required"


def drive_c(*parts):
    return pathlib.Path(os.environ["WINEPREFIX"], "drive_c", *parts)


def install_standin():
    folder = f"{RUNTIME}/Application/{VERSION}"
    dll = drive_c(*folder.split("/"), "EBWebView", "x64", "EmbeddedBrowserWebView.dll")
    dll.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(STANDIN, dll)
    wine.run(wine.WINE, "reg", "add", CLIENT_STATE, "/v", "EBWebView", "/t", "REG_SZ",
             "/d", "C:\\" + folder.replace("/", "\\"), "/reg:32", "/f")


def uninstall_standin():
    wine.run(wine.WINE, "reg", "delete", CLIENT_STATE, "/reg:32", "/f", check=False)
    wine.run(wine.WINE, "reg", "delete", THEME_KEY, "/v", "AppsUseLightTheme", "/f", check=False)
    shutil.rmtree(drive_c(RUNTIME), ignore_errors=True)


def ipc_headers(key="$INVOKE_KEY", origin=ORIGIN, content_type="application/json"):
    headers = [["Origin", origin], ["Content-Type", content_type], ["Kabuk-Callback", "11"], ["Kabuk-Error", "12"]]
    return headers + ([["Kabuk-Invoke-Key", key]] if key is not None else [])


SET_TITLE = "http://ipc.localhost/plugin%3Awindow%7Cset_title"

# The page the stand-in plays after the first navigation. Requests carry an id that comes back
# with their answer.
PAGE = [
    {"step": "request", "id": "refused", "method": "POST", "uri": SET_TITLE, "headers": ipc_headers(),
     "body": '{"title":"x"}'},
    {"step": "request", "id": "preflight", "method": "OPTIONS", "uri": SET_TITLE,
     "headers": [["Origin", ORIGIN], ["Access-Control-Request-Method", "POST"]], "body": ""},
    {"step": "request", "id": "get", "method": "GET", "uri": SET_TITLE, "headers": [["Origin", ORIGIN]], "body": ""},
    {"step": "request", "id": "no key", "method": "POST", "uri": SET_TITLE, "headers": ipc_headers(key=None),
     "body": "{}"},
    {"step": "request", "id": "wrong key", "method": "POST", "uri": SET_TITLE, "headers": ipc_headers(key="wrong"),
     "body": "{}"},
    # A new document: the last one's unanswered request goes with it, this one's stays.
    {"step": "new_document"},
    {"step": "request", "id": "wrong key again", "method": "POST", "uri": SET_TITLE,
     "headers": ipc_headers(key="wrong"), "body": "{}"},
    {"step": "request", "id": "asset", "method": "GET", "uri": "http://kabuk.localhost/index.html",
     "headers": [], "body": ""},
    {"step": "message", "source": FRONTEND,
     "text": json.dumps({"cmd": "plugin:window|set_title", "callback": 21, "error": 22,
                         "options": {"customProtocolIpcBlocked": True}, "payload": {"title": "x"},
                         "__KABUK_INVOKE_KEY__": "$INVOKE_KEY"})},
    {"step": "message", "source": FRONTEND, "text": "not json"},
    {"step": "new_window", "uri": "https://example.com/"},
    {"step": "download", "uri": FRONTEND + "film.txt", "suggested": "film.txt"},
    # A file of that name and one numbered after it exist already (made by the test).
    {"step": "download", "uri": FRONTEND + "taken.txt", "suggested": "taken.txt"},
    # Here the test resizes the window and switches the system to light mode.
    {"step": "wait_for_file", "file": "C:\\" + RUNTIME + "\\go"},
    # Files dragged onto the web view and dropped: the shell's drop target takes them, not the
    # engine's (which refuses every drop).
    {"step": "drop", "paths": ["C:\\films\\a.mkv", "C:\\films\\b.srt"]},
    {"step": "close_request"},
]

# The page of the helper that lets a local page listen (host_helper.cpp, "window-events"): it
# listens for every window event with its handler 7, then is dragged over and dropped on. The
# helper's invocation key is "key".
LISTENING_PAGE = [
    {"step": "request", "id": "listen", "method": "POST", "uri": "http://ipc.localhost/listen_to_window_events",
     "headers": ipc_headers(key="key", origin="http://kabuk.localhost"), "body": '{"handler":7}'},
    {"step": "wait_for_file", "file": "C:\\" + RUNTIME + "\\go"},
    {"step": "drop", "paths": ["C:\\films\\a.mkv"], "x": 20, "y": 30, "away": True},
    {"step": "drop", "paths": ["C:\\films\\a.mkv", "C:\\films\\b.srt"], "x": 40, "y": 50},
]
# The event identifiers the listener table gives, in the order the helper listens.
EVENT_IDS = {name: n for n, name in enumerate(
    ["resize", "move", "close-requested", "destroyed", "focus", "blur", "scale-change", "theme-changed",
     "drag-enter", "drag-over", "drag-drop", "drag-leave"])}
EMITTED = re.compile(r'^\(function \(\) \{ const listeners = window\["[^"]+"\]; if \(listeners\) \{ listeners\('
                     r'\{ event: "kabuk://([a-z-]+)", payload: (.*) \}, \[([0-9,]*)\]\); \} \}\)\(\)$')

CROSS_ORIGIN = [["access-control-allow-origin", "*"], ["access-control-expose-headers", "Kabuk-Response"]]

# What the Linux host answers to the same requests: (status, headers that must be there, body).
ANSWERS = {
    "refused": (200, [["Kabuk-Response", "error"], ["Content-Type", "application/json"]] + CROSS_ORIGIN,
                json.dumps(REFUSED)),
    "preflight": (200, [["access-control-allow-headers", "*"]] + CROSS_ORIGIN, ""),
    "get": (405, [["Content-Type", "text/plain"]] + CROSS_ORIGIN, "only POST and OPTIONS are allowed"),
    "no key": (500, [["Content-Type", "text/plain"]] + CROSS_ORIGIN, "missing Kabuk-Invoke-Key header"),
    "asset": (404, [["Content-Type", "text/plain"]], ""),
}


def lower_names(headers):
    return [[name.lower(), value] for name, value in headers]


class Run:
    """One run of the program against the stand-in, with its record."""

    def __init__(self, test, page=(), environment=None, command=None):
        self.record_path = drive_c(RUNTIME, "record.jsonl")
        script_path = drive_c(RUNTIME, "page.jsonl")
        script_path.write_text("".join(json.dumps(step) + "\n" for step in page))
        environment = dict(environment or {})
        environment["KABUK_STANDIN_RECORD"] = "C:\\" + RUNTIME + "\\record.jsonl"
        environment["KABUK_STANDIN_SCRIPT"] = "C:\\" + RUNTIME + "\\page.jsonl"
        test.program = wine.Program(environment, command)
        self.program = test.program

    def calls(self):
        if not self.record_path.exists():
            return []
        return [json.loads(line) for line in self.record_path.read_text("utf-8").splitlines() if line.strip()]

    def wait_for_call(self, name, timeout=60):
        return wine.wait_for(lambda: [c for c in self.calls() if c["call"] == name], timeout, name)

    def events(self):
        """The window events evaluated in the page so far: (name, payload, listener ids)."""
        found = []
        for call in self.calls():
            if call["call"] == "ICoreWebView2.ExecuteScript":
                if match := EMITTED.match(call["args"]["script"]):
                    ids = [int(n) for n in match[3].split(",") if n]
                    found.append((match[1], json.loads(match[2]), ids))
        return found

    def wait_for_event(self, name, payload=None, timeout=30):
        def seen():
            return [e for e in self.events() if e[0] == name and (payload is None or e[1] == payload)]
        return wine.wait_for(seen, timeout, "the page to get " + name + " " + json.dumps(payload))[-1]


class WebView(wine.WineTest):
    def setUp(self):
        super().setUp()
        uninstall_standin()
        install_standin()

    def tearDown(self):
        super().tearDown()
        uninstall_standin()

    def test_creation_and_a_played_page(self):
        # The window's theme is the system's choice for applications: dark here.
        wine.run(wine.WINE, "reg", "add", THEME_KEY, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d", "0", "/f")
        profile = next(p for p in drive_c("users").iterdir() if (p / "AppData").is_dir())
        downloads = profile / "Downloads"
        downloads.mkdir(exist_ok=True)
        existing = [downloads / "taken.txt", downloads / "taken (1).txt"]
        for path in existing:
            path.write_text("kept")
        self.addCleanup(lambda: [path.unlink(missing_ok=True) for path in existing])
        run = Run(self, PAGE)
        run.wait_for_call("waiting")
        client = wine.probe("window", wine.TITLE)["client"]

        # The web view follows the window's size and the system's theme.
        main = wine.x_windows("^" + wine.TITLE + "$")[0]
        wine.run("xdotool", "windowsize", str(main), "1000", "700")
        resized = {"call": "ICoreWebView2Controller.put_Bounds",
                   "args": {"left": 0, "top": 0, "right": 1000, "bottom": 700}}
        wine.wait_for(lambda: resized in run.calls(), 30, "the web view to follow the window's size")
        wine.run(wine.WINE, "reg", "add", THEME_KEY, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d", "1", "/f")
        self.assertIn("sent", wine.probe("setting", "ImmersiveColorSet"))
        schemes = lambda: [c["args"]["value"] for c in run.calls()
                           if c["call"] == "ICoreWebView2Profile.put_PreferredColorScheme"]
        wine.wait_for(lambda: schemes() == [2, 1], 30, "the light colour scheme")

        drive_c(RUNTIME, "go").touch()
        wine.wait_for(lambda: len([c for c in run.calls() if c["call"] == "unanswered"]) == 2, 60,
                      "both unanswered requests to be let go")
        calls = run.calls()
        names = [c["call"] for c in calls]

        with self.subTest("environment options"):
            options = next(c["args"] for c in calls if c["call"] == "options")
            language = options.pop("Language")
            self.assertTrue(language and len(language) <= 31, language)
            self.assertEqual(options, {
                "AdditionalBrowserArguments": ARGUMENTS,
                "TargetCompatibleBrowserVersion": VERSION,
                "AllowSingleSignOnUsingOSPrimaryAccount": 0,
                "ExclusiveUserDataFolderAccess": 0,
                "IsCustomCrashReportingEnabled": 0,
                "CustomSchemeRegistrations": 0,
                "EnableTrackingPrevention": 1,
                "AreBrowserExtensionsEnabled": 0,
                "ChannelSearchKind": 0,
                "ReleaseChannels": 15,
                "ScrollBarStyle": 0,
            })

        with self.subTest("controller in the container, filling it"):
            bounds = next(c["args"] for c in calls if c["call"] == "ICoreWebView2Controller.put_Bounds")
            self.assertEqual([bounds["left"], bounds["top"], bounds["right"], bounds["bottom"]],
                             [0, 0, client[2], client[3]])
            self.assertIn({"call": "ICoreWebView2Controller.put_IsVisible", "args": {"value": 1}}, calls)

        navigate = names.index("ICoreWebView2.Navigate")
        self.assertEqual(calls[navigate]["args"]["uri"], FRONTEND)
        with self.subTest("settings in order, before the navigation"):
            settings = [(c["call"].split(".")[1], c["args"]["value"]) for c in calls[:navigate]
                        if c["call"].startswith("ICoreWebView2Settings") and ".put_" in c["call"]]
            self.assertEqual(settings, [
                ("put_IsStatusBarEnabled", 0),
                ("put_AreDefaultContextMenusEnabled", 1),
                ("put_IsZoomControlEnabled", 0),
                ("put_AreDevToolsEnabled", 0),
                ("put_IsScriptEnabled", 1),
                ("put_AreBrowserAcceleratorKeysEnabled", 1),
                ("put_IsGeneralAutofillEnabled", 1),
                ("put_IsPinchZoomEnabled", 0),
                ("put_IsSwipeNavigationEnabled", 0),
                ("put_IsNonClientRegionSupportEnabled", 1),
            ])
            self.assertEqual([n for n in names[navigate:] if n.startswith("ICoreWebView2Settings")], [])
            # The colour scheme comes first.
            self.assertLess(names.index("ICoreWebView2Profile.put_PreferredColorScheme"),
                            names.index("ICoreWebView2Settings.put_IsStatusBarEnabled"))

        with self.subTest("page scripts in order, filters and handlers before the navigation"):
            scripts = [c["args"]["script"] for c in calls[:navigate]
                       if c["call"] == "ICoreWebView2.AddScriptToExecuteOnDocumentCreated"]
            self.assertGreaterEqual(len(scripts), 6)
            self.assertIn("Object.defineProperty(window, 'ipc'", scripts[0])
            self.assertIn("chrome.webview", scripts[0])
            self.assertIn("__KABUK_INTERNALS__", scripts[1])
            self.assertIn("__KABUK_INVOKE_KEY__", scripts[2])
            self.assertIn("currentWindow", scripts[3])
            self.assertEqual(len([n for n in names if n == "ICoreWebView2.AddScriptToExecuteOnDocumentCreated"]),
                             len(scripts))
            filters = [c["args"] for c in calls[:navigate] if c["call"] == "ICoreWebView2.AddWebResourceRequestedFilter"]
            self.assertEqual(filters, [{"uri": "http://ipc.localhost/*", "context": 0},
                                       {"uri": "http://kabuk.localhost/*", "context": 0}])
            for handler in ("add_WindowCloseRequested", "add_WebMessageReceived", "add_ContentLoading",
                            "add_NavigationStarting", "add_NewWindowRequested", "add_WebResourceRequested"):
                self.assertIn("ICoreWebView2." + handler, names[:navigate])
            self.assertIn("ICoreWebView2_4.add_DownloadStarting", names[:navigate])
            self.assertNotIn("ICoreWebView2.add_DocumentTitleChanged", names)
            self.assertEqual(calls[navigate + 1], {"call": "ICoreWebView2Controller.MoveFocus", "args": {"reason": 0}})

        with self.subTest("the engine's drop target replaced after the navigation"):
            # (The stand-in lets go of its own target only when its controller closes.)
            self.assertIn("engine drop target released", names[navigate:names.index("ICoreWebView2Controller.Close")])

        with self.subTest("answers of the local addresses"):
            answers = {c["args"]["id"]: c["args"] for c in calls if c["call"] == "answer"}
            for case, (status, headers, body) in ANSWERS.items():
                with self.subTest(case):
                    self.assertIn(case, answers)
                    self.assertEqual(answers[case]["status"], status)
                    for header in lower_names(headers):
                        self.assertIn(header, lower_names(answers[case]["headers"]))
                    self.assertEqual(answers[case]["body"], body)
            self.assertNotIn("wrong key", answers)
            self.assertNotIn("wrong key again", answers)
            # Each is let go with its document: the first when the next document comes, the
            # second when the web view goes.
            let_go = [n for n, c in enumerate(calls) if c["call"] == "unanswered"]
            self.assertEqual([calls[n]["args"] for n in let_go],
                             [{"id": "wrong key", "uri": SET_TITLE}, {"id": "wrong key again", "uri": SET_TITLE}])
            self.assertLess(let_go[0], next(n for n, c in enumerate(calls)
                                           if c["call"] == "answer" and c["args"]["id"] == "asset"))
            self.assertGreater(let_go[1], names.index("ICoreWebView2Controller.Close"))

        with self.subTest("posted messages answered by callback scripts"):
            executed = [c["args"]["script"] for c in calls if c["call"] == "ICoreWebView2.ExecuteScript"]
            self.assertIn("window.__KABUK_INTERNALS__.runCallback(22, " + json.dumps(REFUSED) + ")", executed)
            self.assertTrue(any(s.startswith('console.error("JSON error: ') for s in executed), executed)

        with self.subTest("new window and download without any window"):
            self.assertIn({"call": "ICoreWebView2NewWindowRequestedEventArgs.put_Handled", "args": {"value": 1}},
                          calls)
            self.assertIn({"call": "ICoreWebView2DownloadStartingEventArgs.put_Handled", "args": {"value": 1}},
                          calls)
            self.assertNotIn("ICoreWebView2DownloadStartingEventArgs.put_Cancel", names)
            # The engine's proposal stands unless a file has its name; no file is ever overwritten.
            self.assertEqual([c["args"]["value"] for c in calls
                              if c["call"] == "ICoreWebView2DownloadStartingEventArgs.put_ResultFilePath"],
                             ["C:\\users\\" + profile.name + "\\Downloads\\taken (2).txt"])
            self.assertEqual(wine.x_windows("^Error$"), [])

        with self.subTest("dropped files taken by the shell's drop target"):
            self.assertIn({"call": "drop", "args": {"enter": 1, "over": 1, "drop": 1}}, calls)  # DROPEFFECT_COPY

        # The page closed itself: the web view is gone, the window stays until the user closes it.
        self.assertIn("window", wine.probe("window", wine.TITLE))
        wine.run("wmctrl", "-c", wine.TITLE)
        status, report = run.program.wait()
        self.assertEqual((status, report), (0, ""))
        with self.subTest("no window event evaluated in a page that does not listen"):
            self.assertEqual(run.events(), [])

    def test_window_events_reach_a_listening_page(self):
        wine.run(wine.WINE, "reg", "add", THEME_KEY, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d", "0", "/f")
        run = Run(self, LISTENING_PAGE, command=[os.environ["KABUK_HOST_HELPER"], "window-events"])
        run.wait_for_call("waiting")
        answer = next(c["args"] for c in run.calls() if c["call"] == "answer" and c["args"]["id"] == "listen")
        self.assertEqual((answer["status"], answer["body"]), (200, "null"))
        main = wine.x_windows("^" + wine.TITLE + "$")[0]

        # Each event goes to the one listener of its name, with the payload the host reports.
        def check(name, payload=None):
            event = run.wait_for_event(name, payload)
            self.assertEqual(event[2], [EVENT_IDS[name]], event)

        with self.subTest("resize: the new client size"):
            wine.run("xdotool", "windowsize", str(main), "1000", "700")
            check("resize", {"width": 1000, "height": 700})
        with self.subTest("move: the new outer position"):
            wine.run("xdotool", "windowmove", str(main), "120", "90")
            def moved():
                outer = wine.probe("window", wine.TITLE)["window"]
                return [e for e in run.events() if e[0] == "move" and e[1] == {"x": outer[0], "y": outer[1]}]
            wine.wait_for(moved, 30, "the move to the window's new position")
        with self.subTest("blur and focus"):
            wine.run("xdotool", "windowminimize", str(main))
            check("blur")
            wine.run("xdotool", "windowactivate", str(main), check=False)
            blurred = [n for n, (name, _, _) in enumerate(run.events()) if name == "blur"][-1]
            wine.wait_for(lambda: "focus" in [e[0] for e in run.events()[blurred:]], 30, "the focus")
            # Neither the minimized nor the restored window reports a size or a position of its own.
            self.assertEqual([e for e in run.events() if e[0] in ("resize", "move") and
                              e[1] in ({"width": 0, "height": 0}, {"x": -32000, "y": -32000})], [])
        with self.subTest("theme-changed: only when light or dark changes"):
            self.assertIn("sent", wine.probe("setting", "ImmersiveColorSet"))
            wine.run(wine.WINE, "reg", "add", THEME_KEY, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d", "1",
                     "/f")
            self.assertIn("sent", wine.probe("setting", "ImmersiveColorSet"))
            check("theme-changed", "light")
            self.assertEqual([e[1] for e in run.events() if e[0] == "theme-changed"], ["light"])
        with self.subTest("scale-change"):
            client = wine.probe("window", wine.TITLE)["client"]
            self.assertIn("sent", wine.probe("dpi", wine.TITLE))
            check("scale-change", {"scaleFactor": 1.5, "size": {"width": client[2], "height": client[3]}})

        drive_c(RUNTIME, "go").touch()
        run.wait_for_call("page played")
        with self.subTest("drags in the container's client coordinates"):
            drags = [e for e in run.events() if e[0].startswith("drag-")]
            self.assertEqual(drags, [
                ("drag-enter", {"paths": ["C:\\films\\a.mkv"], "position": {"x": 20, "y": 30}}, [8]),
                ("drag-over", {"position": {"x": 20, "y": 30}}, [9]),
                ("drag-leave", None, [11]),
                ("drag-enter", {"paths": ["C:\\films\\a.mkv", "C:\\films\\b.srt"],
                                "position": {"x": 40, "y": 50}}, [8]),
                ("drag-over", {"position": {"x": 40, "y": 50}}, [9]),
                ("drag-drop", {"paths": ["C:\\films\\a.mkv", "C:\\films\\b.srt"],
                               "position": {"x": 40, "y": 50}}, [10]),
            ])

        with self.subTest("close-requested, then destroyed, then the end"):
            wine.run("wmctrl", "-c", wine.TITLE)
            status, report = run.program.wait()
            self.assertEqual((status, report), (0, ""))
            self.assertEqual([e for e in run.events() if e[0] in ("close-requested", "destroyed")],
                             [("close-requested", None, [2]), ("destroyed", None, [3])])

    def test_creation_failures_end_with_101_and_the_engine_error(self):
        # E_FAIL in its diagnostic form: the system's text, then the code.
        for variable, report in [
            ("KABUK_STANDIN_FAIL_ENVIRONMENT", "failed to create the WebView2 environment: "),
            ("KABUK_STANDIN_FAIL_CONTROLLER", "failed to create the WebView2 controller: "),
        ]:
            with self.subTest(variable):
                run = Run(self, environment={variable: "0x80004005"})
                status, text = run.program.wait()
                self.assertEqual(status, 101, text)
                self.assertRegex(text, "\nFailed to setup app: " + re.escape(report) +
                                 r"[^\n]+ \(os error -2147467259, kind: other\)\n")
                self.assertEqual(wine.x_windows("^" + wine.TITLE + "$"), [])
                self.tearDown()
                self.setUp()


if __name__ == "__main__":
    (STANDIN,), arguments = wine.main(extra_paths=1)
    unittest.main(argv=arguments, verbosity=2)
