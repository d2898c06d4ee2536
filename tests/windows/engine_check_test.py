#!/usr/bin/env python3
"""Whether the Windows program finds the web view engine under Wine: runtimes registered the way
their installer leaves them (the ClientState key in the 32-bit registry view, the version folder
with the engine's DLL), overrides through the environment and through policy, and the outcome
seen from outside: the missing-engine dialog, or no dialog and the road on to the engine.

Usage: engine_check_test.py EXE PROBE_EXE ALLOCATION_HELPER_EXE SOURCE_DIR STANDIN_DLL

Needs what wine_test.py needs (scripts/test-windows provides it).
"""

import json
import os
import pathlib
import shutil
import unittest

import wine_test as wine

STABLE, BETA = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
CANARY = "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"
ROOTS = {"machine": "HKLM", "user": "HKCU"}
RUNTIMES = "kabuk-runtimes"  # below drive C:
DLL = "EBWebView\\x64\\EmbeddedBrowserWebView.dll"
STANDIN = None
POLICY = r"HKCU\Software\Policies\Microsoft\Edge\WebView2"


def client_state_key(where, channel):
    return ROOTS[where] + "\\Software\\Microsoft\\EdgeUpdate\\ClientState\\" + channel


def windows_path(relative):
    return "C:\\" + relative.replace("/", "\\")


def install_dll(folder, standin=True):
    """Puts the stand-in runtime's DLL, or a file that is no DLL at all, where the engine's DLL
    belongs under `folder` (relative to drive C:). Only the stand-in can be loaded and records
    that it was."""
    path = pathlib.Path(os.environ["WINEPREFIX"], "drive_c", folder, *DLL.split("\\"))
    path.parent.mkdir(parents=True, exist_ok=True)
    if standin:
        shutil.copyfile(STANDIN, path)
    else:
        path.write_bytes(b"MZ")
    return windows_path(folder)


def register(where, channel, version, dll="standin"):
    """A runtime of `channel` installed per machine or per user at version `version`, with the
    stand-in's DLL, a decoy or no DLL."""
    folder = f"{RUNTIMES}/{where}{channel}/Application/{version}"
    if dll:
        install_dll(folder, standin=dll == "standin")
    wine.run(wine.WINE, "reg", "add", client_state_key(where, channel), "/v", "EBWebView", "/t", "REG_SZ",
             "/d", windows_path(folder), "/reg:32", "/f")


def set_policy(setting, value):
    wine.run(wine.WINE, "reg", "add", POLICY + "\\" + setting, "/v", wine.EXE.name, "/t", "REG_SZ",
             "/d", value, "/f")


def runtimes_folder():
    return pathlib.Path(os.environ["WINEPREFIX"], "drive_c", RUNTIMES)


def clean():
    wine.remove_registered_runtimes()
    wine.run(wine.WINE, "reg", "delete", POLICY, "/f", check=False)
    shutil.rmtree(runtimes_folder(), ignore_errors=True)


FIXED = f"{RUNTIMES}/fixed"
INSIDE_BROWSER = f"{RUNTIMES}/Edge/Application/131.0.2903.146"
DATA = windows_path(f"{RUNTIMES}/data")
INSTALLED, FIXED_VERSION = {"runtime_type": 0}, {"runtime_type": 1}

# (case, what it installs, the environment it adds, what the stand-in's export is called with,
# or None when the engine must not be found)
CASES = [
    ("nothing", lambda: None, {}, None),
    ("stable per machine", lambda: register("machine", STABLE, "131.0.2903.146"), {}, INSTALLED),
    ("stable per user", lambda: register("user", STABLE, "131.0.2903.146"), {}, INSTALLED),
    ("only beta", lambda: register("machine", BETA, "132.0.2957.11"), {}, INSTALLED),
    ("below the minimum", lambda: register("machine", STABLE, "86.0.615.99"), {}, None),
    ("at the minimum", lambda: register("user", STABLE, "86.0.616.0"), {}, INSTALLED),
    ("registered without its DLL", lambda: register("machine", STABLE, "131.0.2903.146", dll=None), {}, None),
    # What the presence check of older builds looked at is not a runtime the engine can start.
    ("pv 0.0.0.0 without ClientState", lambda: wine.set_registered_version("machine", "0.0.0.0"), {}, None),
    ("machine before user", lambda: (register("machine", STABLE, "131.0.2903.146"),
                                     register("user", STABLE, "131.0.2903.146", dll="decoy")), {}, INSTALLED),
    ("stable per user before beta per machine", lambda: (register("user", STABLE, "131.0.2903.146"),
                                                         register("machine", BETA, "132.0.2957.11", dll="decoy")),
     {}, INSTALLED),
    ("a channel below the minimum gives way to the next",
     lambda: (register("machine", STABLE, "86.0.615.99", dll="decoy"), register("user", BETA, "132.0.2957.11")),
     {}, INSTALLED),
    ("least stable first", lambda: (register("machine", STABLE, "131.0.2903.146", dll="decoy"),
                                    register("machine", CANARY, "133.0.3000.0")),
     {"WEBVIEW2_CHANNEL_SEARCH_KIND": "1"}, INSTALLED),
    ("release channels variable leaves out what is installed", lambda: register("machine", STABLE, "131.0.2903.146"),
     {"WEBVIEW2_RELEASE_CHANNELS": "1,3"}, None),
    ("release channels variable names canary", lambda: (register("machine", STABLE, "131.0.2903.146", dll="decoy"),
                                                        register("user", CANARY, "133.0.3000.0")),
     {"WEBVIEW2_RELEASE_CHANNELS": "3"}, INSTALLED),
    ("release channels policy", lambda: (register("machine", STABLE, "131.0.2903.146"),
                                          set_policy("ReleaseChannels", "2")), {}, None),
    ("browser folder variable", lambda: (install_dll(FIXED), register("machine", STABLE, "131.0.2903.146", dll="decoy")),
     {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": windows_path(FIXED)}, FIXED_VERSION),
    # The folder wins over every channel, even when it holds no runtime.
    ("browser folder variable without the DLL", lambda: register("machine", STABLE, "131.0.2903.146"),
     {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": windows_path(f"{RUNTIMES}/empty")}, None),
    ("browser folder inside a browser install", lambda: install_dll(INSIDE_BROWSER),
     {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": windows_path(INSIDE_BROWSER)}, None),
    ("browser folder policy", lambda: set_policy("BrowserExecutableFolder", install_dll(FIXED)), {}, FIXED_VERSION),
    ("user data folder variable", lambda: register("machine", STABLE, "131.0.2903.146"),
     {"WEBVIEW2_USER_DATA_FOLDER": DATA}, {"runtime_type": 0, "user_data_folder": DATA}),
    ("user data folder policy", lambda: (register("machine", STABLE, "131.0.2903.146"),
                                         set_policy("UserDataFolder", DATA)),
     {}, {"runtime_type": 0, "user_data_folder": DATA}),
]


class EngineCheck(wine.WineTest):
    def setUp(self):
        super().setUp()
        clean()

    def tearDown(self):
        super().tearDown()
        clean()

    def test_runtime_found_or_dialog(self):
        record = runtimes_folder() / "record.jsonl"
        for case, install, environment, export in CASES:
            with self.subTest(case):
                try:
                    install()
                    if export:
                        # No dialog: the stand-in is loaded, and its environment fails at once.
                        runtimes_folder().mkdir(exist_ok=True)
                        self.program = wine.Program({
                            **environment, "KABUK_STANDIN_RECORD": windows_path(f"{RUNTIMES}/record.jsonl"),
                            "KABUK_STANDIN_FAIL_ENVIRONMENT": "0x80004005"})
                        status, report = self.program.wait(timeout=30)
                        self.assertEqual(status, 101, report)
                        self.assertIn("\nFailed to setup app: failed to create the WebView2 environment: ", report)
                        self.assertEqual(wine.x_windows("^Error$"), [])
                        lines = [json.loads(l) for l in record.read_text().splitlines()] if record.exists() else []
                        calls = [l["args"] for l in lines if l["call"] == "export"]
                        self.assertEqual(len(calls), 1, lines)
                        for name, value in export.items():
                            self.assertEqual(calls[0][name], value, name)
                    else:
                        self.start_until_dialog(environment)
                        wine.probe("quit", wine.EXE.name)
                        self.assertEqual(self.program.wait()[0], 0)
                finally:
                    self.tearDown()

if __name__ == "__main__":
    (STANDIN,), arguments = wine.main(extra_paths=1)
    unittest.main(argv=arguments, verbosity=2)
