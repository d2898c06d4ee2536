#!/usr/bin/env python3
"""Whether the Windows program finds the web view engine under Wine: runtimes registered the way
their installer leaves them (the ClientState key in the 32-bit registry view, the version folder
with the engine's DLL), overrides through the environment and through policy, and the outcome
seen from outside: the missing-engine dialog, or no dialog and the road on to the engine.

Usage: engine_check_test.py EXE PROBE_EXE ALLOCATION_HELPER_EXE SOURCE_DIR

Needs what wine_test.py needs (scripts/test-windows provides it).
"""

import os
import pathlib
import shutil
import sys
import unittest

import wine_test as wine

STABLE, BETA = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
CANARY = "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"
ROOTS = {"machine": "HKLM", "user": "HKCU"}
RUNTIMES = "kabuk-runtimes"  # below drive C:
DLL = "EBWebView\\x64\\EmbeddedBrowserWebView.dll"
POLICY = r"HKCU\Software\Policies\Microsoft\Edge\WebView2"


def client_state_key(where, channel):
    return ROOTS[where] + "\\Software\\Microsoft\\EdgeUpdate\\ClientState\\" + channel


def windows_path(relative):
    return "C:\\" + relative.replace("/", "\\")


def install_dll(folder):
    """Puts a file where the engine's DLL belongs under `folder` (relative to drive C:)."""
    path = pathlib.Path(os.environ["WINEPREFIX"], "drive_c", folder, *DLL.split("\\"))
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"MZ")
    return windows_path(folder)


def register(where, channel, version, dll=True):
    """A runtime of `channel` installed per machine or per user at version `version`."""
    folder = f"{RUNTIMES}/{where}{channel}/Application/{version}"
    if dll:
        install_dll(folder)
    wine.run(wine.WINE, "reg", "add", client_state_key(where, channel), "/v", "EBWebView", "/t", "REG_SZ",
             "/d", windows_path(folder), "/reg:32", "/f")


def set_policy(setting, value):
    wine.run(wine.WINE, "reg", "add", POLICY + "\\" + setting, "/v", wine.EXE.name, "/t", "REG_SZ",
             "/d", value, "/f")


def clean():
    wine.remove_registered_runtimes()
    wine.run(wine.WINE, "reg", "delete", POLICY, "/f", check=False)
    shutil.rmtree(pathlib.Path(os.environ["WINEPREFIX"], "drive_c", RUNTIMES), ignore_errors=True)


# (case, what it installs, the environment it adds, whether the engine counts as found)
CASES = [
    ("nothing", lambda: None, {}, False),
    ("stable per machine", lambda: register("machine", STABLE, "131.0.2903.146"), {}, True),
    ("stable per user", lambda: register("user", STABLE, "131.0.2903.146"), {}, True),
    ("only beta", lambda: register("machine", BETA, "132.0.2957.11"), {}, True),
    ("below the minimum", lambda: register("machine", STABLE, "86.0.615.99"), {}, False),
    ("at the minimum", lambda: register("user", STABLE, "86.0.616.0"), {}, True),
    ("registered without its DLL", lambda: register("machine", STABLE, "131.0.2903.146", dll=False), {}, False),
    # What the presence check of older builds looked at is not a runtime the engine can start.
    ("pv 0.0.0.0 without ClientState", lambda: wine.set_registered_version("machine", "0.0.0.0"), {}, False),
    ("browser folder variable", lambda: install_dll(f"{RUNTIMES}/fixed"),
     {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": windows_path(f"{RUNTIMES}/fixed")}, True),
    # The folder wins over every channel, even when it holds no runtime.
    ("browser folder variable without the DLL", lambda: register("machine", STABLE, "131.0.2903.146"),
     {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": windows_path(f"{RUNTIMES}/empty")}, False),
    ("browser folder inside a browser install", lambda: install_dll(f"{RUNTIMES}/Edge/Application/131.0.2903.146"),
     {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": windows_path(f"{RUNTIMES}/Edge/Application/131.0.2903.146")}, False),
    ("browser folder policy", lambda: set_policy("BrowserExecutableFolder", install_dll(f"{RUNTIMES}/fixed")),
     {}, True),
    ("release channels variable leaves out what is installed", lambda: register("machine", STABLE, "131.0.2903.146"),
     {"WEBVIEW2_RELEASE_CHANNELS": "1,3"}, False),
    ("release channels variable names canary", lambda: register("user", CANARY, "133.0.3000.0"),
     {"WEBVIEW2_RELEASE_CHANNELS": "3"}, True),
    ("release channels policy", lambda: (register("machine", STABLE, "131.0.2903.146"),
                                          set_policy("ReleaseChannels", "2")), {}, False),
]


class EngineCheck(wine.WineTest):
    def setUp(self):
        super().setUp()
        clean()

    def tearDown(self):
        super().tearDown()
        clean()

    def test_runtime_found_or_dialog(self):
        for case, install, environment, found in CASES:
            with self.subTest(case):
                try:
                    install()
                    if found:
                        # No dialog: the road goes on to the engine.
                        self.program = wine.Program(environment)
                        status, report = self.program.wait(timeout=30)
                        self.assertEqual(status, 101, report)
                        self.assertIn("\nFailed to setup app: failed to create the WebView2 environment: ", report)
                        self.assertEqual(wine.x_windows("^Error$"), [])
                    else:
                        self.start_until_dialog(environment)
                        wine.probe("quit", wine.EXE.name)
                        self.assertEqual(self.program.wait()[0], 0)
                finally:
                    self.tearDown()

if __name__ == "__main__":
    for name in ("DISPLAY", "WINEPREFIX"):
        if not os.environ.get(name):
            sys.exit(f"{name} is not set: run scripts/test-windows")
    wine.EXE, wine.PROBE, wine.HELPER, wine.SOURCE = (pathlib.Path(a) for a in sys.argv[1:5])
    unittest.main(argv=sys.argv[:1] + sys.argv[5:], verbosity=2)
