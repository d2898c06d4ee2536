"""End-to-end tests of the page-to-host bridge as a page in the real engine sees it.

Each test starts the real program on a page of the loopback test service; the page runs its
checks against the bridge and reports what it saw by POSTing to /report.
"""

import json
import signal
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_test as e2e  # noqa: E402
import service as svc  # noqa: E402

REMOTE_ADDRESS = f"http://localhost:{svc.PORT}/"
SET_TITLE = "plugin:window|set_title"
CHANNEL_FETCH = "plugin:__KABUK_CHANNEL__|fetch"
FORGED_KEY = "0123456789abcdefghij"


def not_allowed(key):
    return f"Command {key} not allowed by ACL"


# Helpers every test page gets. They keep their own references to what they use, so a page that
# replaces window.fetch to force the message channel can still report.
PRELUDE = r"""
const realFetch = window.fetch.bind(window);
function report(name, value) {
  return realFetch('/report', {method: 'POST', headers: {'Content-Type': 'application/json'},
                               body: JSON.stringify({name: name, value: value})});
}
function sleep(ms) { return new Promise(r => setTimeout(r, ms)); }
// How a promise stands: {state: 'pending'|'resolved'|'rejected', value}, kept up to date.
function track(promise) {
  const outcome = {state: 'pending'};
  promise.then(v => { outcome.state = 'resolved'; outcome.value = v; },
               e => { outcome.state = 'rejected'; outcome.value = String(e); });
  return outcome;
}
// How a promise has settled within `ms`.
function settle(promise, ms) {
  const outcome = track(promise);
  return Promise.race([promise.then(() => {}, () => {}), sleep(ms)]).then(() => ({...outcome}));
}
function invokeOutcome(cmd, payload, options) {
  return settle(window.__KABUK_INTERNALS__.invoke(cmd, payload, options), 3000);
}
// A request to the IPC address with the page's own fetch, reported as status and body text.
function ipcFetch(cmd, init) {
  return realFetch('ipc://localhost/' + encodeURIComponent(cmd), init)
    .then(r => r.text().then(text => ({status: r.status, body: text,
                                       response: r.headers.get('Kabuk-Response')})));
}
function ipcHeaders(key) {
  const headers = {'Content-Type': 'application/json', 'Kabuk-Callback': '1', 'Kabuk-Error': '2'};
  if (key !== undefined) headers['Kabuk-Invoke-Key'] = key;
  return headers;
}
// From now on the page may connect only to its own origin, so the bridge's next request to the
// IPC address fails and the document falls back to the message channel.
function blockCustomProtocol() {
  const policy = document.createElement('meta');
  policy.httpEquiv = 'Content-Security-Policy';
  policy.content = "connect-src 'self'";
  document.head.appendChild(policy);
}
const policyViolations = [];
document.addEventListener('securitypolicyviolation', e => policyViolations.push(e.blockedURI));
function fallBackWarnings() {
  return logged.filter(([level, text]) => level === 'warn' && text.includes('custom protocol failed')).length;
}
window.addEventListener('error', e => report('page-error', String(e.message)));
// Everything written to the console, by the page, the bridge or a script the host evaluates.
const logged = [];
for (const level of ['error', 'warn', 'log', 'info', 'debug']) {
  const write = console[level].bind(console);
  console[level] = (...args) => { logged.push([level, args.map(String).join(' ')]); write(...args); };
}
"""


def bridge_page(script, body="", head_first=""):
    """A page whose first script is `head_first` (if any), then the helpers and `script`."""
    first = f"<script>{head_first}</script>" if head_first else ""
    return ("<!doctype html><html><head>" + first + "<meta charset='utf-8'><title>start</title>"
            "<script>" + PRELUDE + "</script><script>(async () => {\n" + script
            + "\n})().catch(e => report('page-error', String(e && e.stack || e)));</script>"
            "</head><body>" + body + "</body></html>")


class BridgeTest(e2e.ProgramTest):
    def start_on_page(self, script, body="", head_first="", pages=None):
        self.service.pages["/"] = bridge_page(script, body, head_first)
        for path, (page_script, page_body) in (pages or {}).items():
            self.service.pages[path] = bridge_page(page_script, page_body)
        process = self.start()
        window = e2e.wait_for_window("^" + e2e.TITLE + "$")
        return process, window

    def finish_and_check_stderr(self, process, window=None):
        """Ends the program, by the user closing `window` if given, else by SIGTERM; it exits 0
        and no key or key header reaches standard error."""
        if window is None:
            process.send_signal(signal.SIGTERM)
        else:
            e2e.close_as_user(window)
        status, err = self.finish(process)
        self.assertEqual(status, 0, err)
        self.assertNotIn(FORGED_KEY, err)
        self.assertNotIn("Kabuk-Invoke-Key", err)
        return err

    def report(self, name, timeout=30):
        errors = [r["value"] for r in self.service.reports if r.get("name") == "page-error"]
        self.assertEqual(errors, [], "the page's script failed")
        return self.service.wait_for_report(name, timeout)


class BridgeGlobalsTest(BridgeTest):
    def test_bridge_is_there_before_the_first_page_script(self):
        self.start_on_page("report('early', window.earlyBridge);", head_first=r"""
            window.earlyBridge = {
              internals: typeof window.__KABUK_INTERNALS__,
              isKabuk: window.isKabuk,
              postMessage: typeof (window.ipc && window.ipc.postMessage),
              invoke: typeof (window.__KABUK_INTERNALS__ && window.__KABUK_INTERNALS__.invoke),
              metadata: window.__KABUK_INTERNALS__ && window.__KABUK_INTERNALS__.metadata,
            };
            // The page can neither replace nor delete what the bridge defined.
            const bridge = window.__KABUK_INTERNALS__, channel = window.ipc;
            window.__KABUK_INTERNALS__ = {}; window.isKabuk = false; window.ipc = {};
            delete window.__KABUK_INTERNALS__; delete window.isKabuk; delete window.ipc;
            channel.postMessage = null; bridge.invoke = null; bridge.runCallback = null;
            window.earlyBridge.locked = window.__KABUK_INTERNALS__ === bridge && window.isKabuk === true
              && window.ipc === channel && typeof channel.postMessage === 'function'
              && typeof bridge.invoke === 'function' && typeof bridge.runCallback === 'function';
            window.earlyBridge.strictThrows = (function () {
              'use strict';
              try { window.isKabuk = false; return false; } catch (e) { return e instanceof TypeError; }
            })();""")
        self.assertEqual(self.report("early"), {
            "internals": "object", "isKabuk": True, "postMessage": "function", "invoke": "function",
            "metadata": {"currentWindow": {"label": "main"}, "currentWebview": {"label": "main"}},
            "locked": True, "strictThrows": True,
        })

    def test_invocation_key_cannot_be_found_by_the_page(self):
        self.start_on_page(r"""
            const texts = [];
            const values = [];
            const seen = new Set();
            function visit(value, depth) {
              if (value === null || value === undefined) return;
              if (typeof value === 'string') { texts.push(value); values.push(value); return; }
              if (typeof value !== 'object' && typeof value !== 'function') {
                texts.push(String(value)); return;
              }
              if (seen.has(value) || depth > 8) return;
              seen.add(value);
              if (typeof value === 'function') texts.push(Function.prototype.toString.call(value));
              if (value instanceof Map) for (const [k, v] of value) { visit(k, depth + 1); visit(v, depth + 1); }
              for (const name of Reflect.ownKeys(value)) {
                texts.push(String(name));
                const d = Object.getOwnPropertyDescriptor(value, name);
                for (const part of [d.value, d.get, d.set]) visit(part, depth + 1);
              }
            }
            for (const name of Reflect.ownKeys(window)) {
              texts.push(String(name));
              let v;
              try { v = window[name]; } catch (e) { continue; }
              if (typeof v === 'string') texts.push(v);
              if (typeof v === 'function') texts.push(Function.prototype.toString.call(v));
            }
            for (const root of [window.__KABUK_INTERNALS__, window.ipc, window.__KABUK_EVENT_PLUGIN_INTERNALS__,
                                window.__internal_unstable_listeners_function_id__]) visit(root, 0);
            texts.push(JSON.stringify(window.__KABUK_INTERNALS__));
            texts.push(document.documentElement.outerHTML);

            // Every 20-character run of the Z85 alphabet is a key the host might accept.
            const z85 = /[0-9a-zA-Z.\-:+=^!\/*?&<>()\[\]{}@%$#]{20,}/g;
            const candidates = new Set();
            for (const text of texts) {
              for (const run of text.match(z85) || []) {
                for (let i = 0; i + 20 <= run.length; i++) candidates.add(run.slice(i, i + 20));
              }
            }
            const keyLike = values.filter(v => /^[0-9a-zA-Z.\-:+=^!\/*?&<>()\[\]{}@%$#]{20}$/.test(v));
            const forged = [...candidates].map(key => [key,
              track(ipcFetch(SET_TITLE, {method: 'POST', headers: ipcHeaders(key), body: '{}'}))]);
            const control = await invokeOutcome(SET_TITLE, {title: 'x'});
            await sleep(2000);
            const answered = forged.filter(([key, outcome]) => outcome.state !== 'pending');
            report('search', {texts: texts.length, candidates: candidates.size, keyLike: keyLike,
                              answered: answered.slice(0, 5), answeredCount: answered.length,
                              control: control});
        """.replace("SET_TITLE", repr(SET_TITLE)))
        found = self.report("search", timeout=60)
        self.assertEqual(found["control"], {"state": "rejected", "value": not_allowed(SET_TITLE)})
        self.assertGreater(found["texts"], 100, "the search saw the window and the bridge")
        self.assertGreater(found["candidates"], 0)
        self.assertEqual(found["keyLike"], [], "no string value of the bridge looks like a key")
        self.assertEqual((found["answeredCount"], found["answered"]), (0, []),
                         "every forged request stays unanswered")


# Names of the members of the bridge's own records: request headers, the request's init and the
# posted message. A setter on Object.prototype would run for a record that is built by
# assignment and has that prototype.
RECORD_MEMBERS = ["Content-Type", "content-type", "Kabuk-Callback", "kabuk-callback", "Kabuk-Error",
                  "kabuk-error", "Kabuk-Invoke-Key", "kabuk-invoke-key", "method", "body", "headers",
                  "cmd", "callback", "error", "options", "payload", "customProtocolIpcBlocked",
                  "__KABUK_INVOKE_KEY__"]


class ReplacedEngineFunctionsTest(BridgeTest):
    def test_the_bridge_calls_none_of_the_page_replacements_on_either_road(self):
        process, _ = self.start_on_page(r"""
            const touched = [];
            let watching = false;
            function spy(name, original) {
              return function (...args) {
                if (watching) touched.push(name);
                return new.target ? Reflect.construct(original, args) : Reflect.apply(original, this, args);
              };
            }
            const handler = window.webkit.messageHandlers.ipc;
            handler.postMessage = spy('postMessage', handler.postMessage);
            for (const name of ['set', 'append', 'get', 'entries']) {
              Headers.prototype[name] = spy('Headers.prototype.' + name, Headers.prototype[name]);
            }
            const headersIterator = Object.getPrototypeOf(new Headers().entries());
            headersIterator.next = spy('next', headersIterator.next);
            window.fetch = spy('fetch', window.fetch);
            window.Headers = spy('Headers', Headers);
            window.Request = spy('Request', Request);
            JSON.stringify = spy('JSON.stringify', JSON.stringify);
            window.encodeURIComponent = spy('encodeURIComponent', encodeURIComponent);
            for (const name of MEMBERS) {
              Object.defineProperty(Object.prototype, name, {configurable: true, set(value) {
                if (watching) touched.push('Object.prototype.' + name);
                Object.defineProperty(this, name, {value, writable: true, enumerable: true, configurable: true});
              }});
            }
            const extra = {headers: {'X-Extra': 'y'}};
            watching = true;
            const customProtocol = [await invokeOutcome(SET_TITLE, {title: 'x'}),
                                    await invokeOutcome(SET_TITLE, {title: 'x'}, extra)];
            const warningsBefore = fallBackWarnings();
            blockCustomProtocol();
            const messageChannel = [await invokeOutcome(SET_TITLE, {title: 'x'}),
                                    await invokeOutcome(SET_TITLE, {title: 'x'}, extra)];
            watching = false;
            await sleep(200);
            report('calls', {customProtocol, messageChannel, touched, warningsBefore,
                             warnings: fallBackWarnings(), blocked: policyViolations.length});
            """.replace("SET_TITLE", repr(SET_TITLE)).replace("MEMBERS", json.dumps(RECORD_MEMBERS)))
        seen = self.report("calls")
        refused = {"state": "rejected", "value": not_allowed(SET_TITLE)}
        self.assertEqual(seen["customProtocol"], [refused] * 2)
        self.assertEqual(seen["messageChannel"], [refused] * 2)
        self.assertEqual((seen["warningsBefore"], seen["warnings"], seen["blocked"]), (0, 1, 1))
        self.assertEqual(seen["touched"], [])
        self.finish_and_check_stderr(process)


CHANNEL_ID_0 = {"headers": {"Kabuk-Channel-Id": "0"}}
# (case, command key, payload, options, answer on a service page, answer on another origin)
REFUSALS = [
    ("set_title", SET_TITLE, {"title": "x"}, None, not_allowed(SET_TITLE), not_allowed(SET_TITLE)),
    ("maximize", "plugin:window|internal_toggle_maximize", None, None,
     not_allowed("plugin:window|internal_toggle_maximize"),
     not_allowed("plugin:window|internal_toggle_maximize")),
    ("tray", "plugin:tray|new", None, None, not_allowed("plugin:tray|new"), not_allowed("plugin:tray|new")),
    ("bare", "set_title", {"title": "x"}, None, "Command set_title not found", not_allowed("set_title")),
    ("capital_prefix", "Plugin:window|set_title", None, None,
     "Command Plugin:window|set_title not found", not_allowed("Plugin:window|set_title")),
    ("empty_key", "", None, None, "Command  not found", not_allowed("")),
    ("channel_without_id", CHANNEL_FETCH, None, None, "missing channel id header", "missing channel id header"),
    ("channel_id_0", CHANNEL_FETCH, None, CHANNEL_ID_0, "data not found", "data not found"),
    ("channel_trailing", CHANNEL_FETCH + "|x", None, CHANNEL_ID_0,
     not_allowed(CHANNEL_FETCH + "|x"), not_allowed(CHANNEL_FETCH + "|x")),
]

# Runs every case over the custom protocol, then makes that road fail once so that the document
# falls back to the message channel, and runs them again; reports both under `name`.
REFUSAL_SCRIPT = r"""
const cases = CASES;
async function runAll() {
  const outcomes = await Promise.all(cases.map(([name, cmd, payload, options]) =>
    invokeOutcome(cmd, payload === null ? undefined : payload, options === null ? undefined : options)));
  return Object.fromEntries(cases.map(([name], i) => [name, outcomes[i]]));
}
const customProtocol = await runAll();
const warningsBefore = fallBackWarnings();
blockCustomProtocol();
const firstOutcome = await invokeOutcome(cases[0][1], cases[0][2]);
const messageChannel = await runAll();
// Violations are reported after the blocked request has failed.
await sleep(200);
await report(NAME, {customProtocol, messageChannel, firstOutcome, warningsBefore,
                    warnings: fallBackWarnings(), blocked: policyViolations.length});
"""


class RefusalTest(BridgeTest):
    def refusal_script(self, name):
        cases = [[case, key, payload, options] for case, key, payload, options, _, _ in REFUSALS]
        return REFUSAL_SCRIPT.replace("CASES", json.dumps(cases)).replace("NAME", json.dumps(name))

    def check_roads(self, seen, expected_column):
        expected = {r[0]: {"state": "rejected", "value": r[expected_column]} for r in REFUSALS}
        self.assertEqual(seen["customProtocol"], expected)
        self.assertEqual(seen["warningsBefore"], 0, "the custom protocol did not fail before")
        self.assertEqual(seen["firstOutcome"], expected[REFUSALS[0][0]])
        self.assertEqual(seen["messageChannel"], expected)
        # Only the first call tried the custom protocol once it was blocked.
        self.assertEqual((seen["warnings"], seen["blocked"]), (1, 1))

    def test_refusals_on_both_roads_from_a_service_page_and_from_another_origin(self):
        self.start_on_page(self.refusal_script("local") + f"location.href = {REMOTE_ADDRESS + 'remote'!r};",
                           pages={"/remote": (self.refusal_script("remote"), "")})
        self.check_roads(self.report("local"), 4)
        self.check_roads(self.report("remote"), 5)


# (case, init of the page's own fetch to the IPC address of set_title, what the page gets)
IPC_FETCHES = [
    ("get", {"method": "GET"},
     {"status": 405, "body": "only POST and OPTIONS are allowed", "response": None}),
    ("options", {"method": "OPTIONS"}, {"status": 200, "body": "", "response": None}),
    ("post_without_key", {"method": "POST", "headers": "HEADERS_WITHOUT_KEY", "body": "{}"},
     {"status": 500, "body": "missing Kabuk-Invoke-Key header", "response": None}),
    # The request checks come before the key is compared.
    ("forged_key_bad_callback", {"method": "POST", "headers": "HEADERS_BAD_CALLBACK", "body": "{}"},
     {"status": 500, "body": "callback header value must be a numeric string", "response": None}),
    ("forged_key_text_body", {"method": "POST", "headers": "HEADERS_TEXT", "body": "x"},
     {"status": 500, "body": "content type text/plain is not implemented", "response": None}),
    # A number beyond a double's range is a parse error, not the end of the program.
    ("forged_key_huge_number", {"method": "POST", "headers": "HEADERS_FORGED", "body": "[1e999]"},
     {"status": 500, "body": "number out of range at line 1 column 6", "response": None}),
]


class IpcAddressTest(BridgeTest):
    def test_page_fetches_get_the_check_texts_and_a_forged_key_no_answer(self):
        headers = {
            '"HEADERS_WITHOUT_KEY"': "ipcHeaders()",
            '"HEADERS_BAD_CALLBACK"': f"{{...ipcHeaders({FORGED_KEY!r}), 'Kabuk-Callback': '-1'}}",
            '"HEADERS_TEXT"': f"{{...ipcHeaders({FORGED_KEY!r}), 'Content-Type': 'text/plain'}}",
            '"HEADERS_FORGED"': f"ipcHeaders({FORGED_KEY!r})",
        }
        next_page = (f"track(ipcFetch('set_title', {{method: 'POST', body: '{{}}', "
                     f"headers: ipcHeaders({FORGED_KEY!r})}}));"
                     "report('next', location.pathname);")
        cases = json.dumps([[case, init] for case, init, _ in IPC_FETCHES])
        for placeholder, expression in headers.items():
            cases = cases.replace(placeholder, expression)
        process, window = self.start_on_page(f"""
            const cases = {cases};
            const checks = {{}};
            for (const [name, init] of cases) {{
              checks[name] = await settle(ipcFetch({SET_TITLE!r}, init), 3000);
            }}
            const forged = ['{SET_TITLE}', 'set_title', '{CHANNEL_FETCH}'].map(cmd =>
              track(ipcFetch(cmd, {{method: 'POST', headers: ipcHeaders({FORGED_KEY!r}), body: '{{}}'}})));
            const control = await invokeOutcome({SET_TITLE!r}, {{title: 'x'}});
            // Bodies of many read chunks are read to their end before the command is judged.
            const large = [await invokeOutcome({SET_TITLE!r}, {{title: 'x'.repeat(3 << 20)}}),
                           await invokeOutcome({SET_TITLE!r}, new Uint8Array(5 << 20).fill(7))];
            await sleep(2000);
            await report('fetches', {{checks, forged, control, large, logged}});
            location.href = '/next';
            """, pages={"/next": (next_page, "")})
        seen = self.report("fetches")
        self.assertEqual(seen["checks"], {case: {"state": "resolved", "value": answer}
                                          for case, _, answer in IPC_FETCHES})
        self.assertEqual(seen["control"], {"state": "rejected", "value": not_allowed(SET_TITLE)})
        self.assertEqual(seen["large"], [seen["control"]] * 2)
        self.assertEqual(seen["forged"], [{"state": "pending"}] * 3)
        self.assertEqual(seen["logged"], [])
        # The next document loads while those requests are still open, and the window closes
        # with the next document's own forged request open.
        self.assertEqual(self.report("next"), "/next")
        self.finish_and_check_stderr(process, window)


class MessageChannelTest(BridgeTest):
    def test_hand_posted_messages(self):
        process, _ = self.start_on_page(f"""
            const internals = window.__KABUK_INTERNALS__;
            const ran = [];
            function message(fields) {{
              return JSON.stringify(Object.assign({{
                cmd: {SET_TITLE!r}, payload: {{}}, options: {{customProtocolIpcBlocked: true}},
                callback: internals.transformCallback(v => ran.push(['callback', v]), true),
                error: internals.transformCallback(v => ran.push(['error', v]), true),
                __KABUK_INVOKE_KEY__: {FORGED_KEY!r}}}, fields));
            }}
            window.ipc.postMessage('not json');
            window.ipc.postMessage(message({{}}));
            window.ipc.postMessage(message({{cmd: 'set_title'}}));
            window.ipc.postMessage(message({{__KABUK_INVOKE_KEY__: undefined}}));
            window.ipc.postMessage(message({{callback: 'one'}}));
            const control = await invokeOutcome({SET_TITLE!r}, {{title: 'x'}});
            await sleep(2000);
            report('posted', {{ran, logged, control}});
            """)
        seen = self.report("posted")
        self.assertEqual(seen["control"], {"state": "rejected", "value": not_allowed(SET_TITLE)})
        self.assertEqual(seen["ran"], [], "no callback runs for a forged key or a broken message")
        self.assertEqual([level for level, _ in seen["logged"]], ["error"] * 3, seen["logged"])
        for level, text in seen["logged"]:
            self.assertRegex(text, r"^JSON error: \S")
        self.finish_and_check_stderr(process)


class AssetPageTest(BridgeTest):
    def test_a_page_on_the_local_asset_address_is_local_on_both_roads(self):
        # The test build's page on the kabuk scheme (tests/e2e/asset_page.html) reports by
        # navigating back to the service.
        process, _ = self.start_on_page("location.href = 'kabuk://localhost/test-page.html';")
        self.service.wait_for_request("/asset-report", timeout=40)
        request = next(r for r in self.service.requests if r["path"].startswith("/asset-report?"))
        seen = json.loads(urllib.parse.unquote(request["path"].split("?", 1)[1]))
        expected = ["Command set_title not found", not_allowed(SET_TITLE)]
        self.assertEqual(seen, {"address": "kabuk://localhost/test-page.html", "customProtocol": expected,
                                "messageChannel": expected, "fallBacks": 1})
        self.finish_and_check_stderr(process)


def window_state(window):
    return e2e.run("xprop", "-id", str(window), "_NET_WM_STATE").strip()


class DragRegionTest(BridgeTest):
    def wait_for_reports(self, prefix, count, timeout=10):
        names = [f"{prefix}-{i}" for i in range(1, count + 1)]
        return [self.report(name, timeout) for name in names]

    def test_presses_send_the_window_commands_which_are_refused_and_nothing_moves(self):
        process, window = self.start_on_page("""
            let rejections = 0;
            window.addEventListener('unhandledrejection', e => report('rejection-' + ++rejections, String(e.reason)));
            let presses = 0;
            window.addEventListener('mousedown', () => report('window-saw-press-' + ++presses, true));
            report('ready', [innerWidth, innerHeight]);
            """, body="<div data-kabuk-drag-region style='position:fixed;inset:0'>drag me</div>")
        self.report("ready")
        e2e.run("xdotool", "windowactivate", "--sync", str(window), check=False)
        before = (e2e.geometry(window), window_state(window))

        e2e.run("xdotool", "mousemove", "--window", str(window), "400", "300")
        e2e.run("xdotool", "click", "1")
        self.assertEqual(self.wait_for_reports("rejection", 1), [not_allowed("plugin:window|start_dragging")])
        time.sleep(1.0)  # longer than a double click takes
        self.assertEqual((e2e.geometry(window), window_state(window)), before)

        e2e.run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        self.assertEqual(self.wait_for_reports("rejection", 3)[1:],
                         [not_allowed("plugin:window|start_dragging"),
                          not_allowed("plugin:window|internal_toggle_maximize")])
        time.sleep(1.0)
        self.assertEqual((e2e.geometry(window), window_state(window)), before)

        # A right-button press is left to the page; the presses the bridge took never reached
        # the window's listener.
        e2e.run("xdotool", "click", "3")
        self.assertTrue(self.report("window-saw-press-1"))
        time.sleep(0.5)
        names = [r["name"] for r in self.service.reports]
        self.assertNotIn("rejection-4", names)
        self.assertNotIn("window-saw-press-2", names)
        self.finish_and_check_stderr(process)


class WindowEventsTest(BridgeTest):
    def test_resizing_moving_and_focusing_the_window_evaluate_nothing_in_the_page(self):
        # An event script calls the listeners function, which reads the listeners object off the
        # window and runs callbacks from the registry; the page counts both. It first checks
        # that its counters see a direct call of each.
        process, window = self.start_on_page("""
            const internals = window.__KABUK_INTERNALS__;
            const name = '__internal_unstable_listeners_object_id__';
            const present = Object.getOwnPropertyDescriptor(window, name) !== undefined;
            let objectReads = 0, registryReads = 0;
            const getter = () => { objectReads++; return undefined; };
            Object.defineProperty(window, name, {get: getter, configurable: true});
            const mapGet = Map.prototype.get;
            Map.prototype.get = function (key) {
              if (this === internals.callbacks) registryReads++;
              return mapGet.call(this, key);
            };
            window.__internal_unstable_listeners_function_id__({event: 'kabuk://resize', payload: {}}, [1]);
            internals.runCallback(1, null);
            const control = {objectReads, registryReads, logged: logged.map(([level]) => level)};
            objectReads = 0; registryReads = 0; logged.length = 0;

            const domEvents = [];
            for (const type of ['resize', 'focus', 'blur']) window.addEventListener(type, () => domEvents.push(type));
            await report('ready', {present, control, size: [innerWidth, innerHeight]});
            while ((await realFetch('/proceed')).status !== 200) await sleep(100);
            await sleep(1000);
            const descriptor = Object.getOwnPropertyDescriptor(window, name);
            report('after', {objectReads, registryReads, logged, size: [innerWidth, innerHeight],
                             domEvents: [...new Set(domEvents)].sort(),
                             listenersObjectUntouched: descriptor.get === getter});
            """)
        ready = self.report("ready")
        self.assertEqual((ready["present"], ready["control"]),
                         (False, {"objectReads": 1, "registryReads": 1, "logged": ["warn"]}))

        before = e2e.geometry(window)
        e2e.run("xdotool", "windowsize", "--sync", str(window), "1000", "700", check=False)
        e2e.run("xdotool", "windowmove", "--sync", str(window), "40", "50", check=False)
        e2e.run("xdotool", "windowminimize", "--sync", str(window), check=False)
        e2e.run("xdotool", "windowactivate", "--sync", str(window), check=False)
        after = e2e.geometry(window)
        self.assertEqual((after["width"], after["height"]), (1000, 700))
        self.assertNotEqual((after["x"], after["y"]), (before["x"], before["y"]))
        self.service.pages["/proceed"] = "go"

        seen = self.report("after")
        self.assertEqual(seen["size"], [1000, 700], "the page saw the resize")
        self.assertEqual(seen["domEvents"], ["blur", "focus", "resize"], "the page saw every change")
        self.assertEqual((seen["objectReads"], seen["registryReads"], seen["logged"],
                          seen["listenersObjectUntouched"]), (0, 0, [], True))
        self.finish_and_check_stderr(process)

    def start_listening(self):
        """The helper program on the asset page that listens for its window's events (the shipped
        program refuses that); the page says each event it gets through the helper's standard
        error, which `page_said` reads back. Returns the process and the window."""
        self.service.pages["/"] = svc.page(
            "<script>location.href = 'kabuk://localhost/test-page.html#window-events';</script>")
        self.said = tempfile.NamedTemporaryFile(prefix="kabuk-said-")
        self.addCleanup(self.said.close)
        process = self.start(program=os.environ["KABUK_HOST_HELPER"], args=["window-events"], stderr=self.said)
        window = e2e.wait_for_window("^" + e2e.TITLE + "$")
        self.wait_for("that it listens", lambda s: s == "listening")
        return process, window

    def page_said(self):
        with open(self.said.name, encoding="utf-8") as said:
            text = said.read()
        return [json.loads(line)["what"] for line in re.findall(r"^page says (.*)$", text, re.M)]

    def wait_for(self, what, condition, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if found := [s for s in self.page_said() if condition(s)]:
                return found[-1]
            time.sleep(0.1)
        self.fail(f"the page never said {what}; it said {self.page_said()}")

    def test_a_page_that_listens_gets_each_event_with_its_payload(self):
        process, window = self.start_listening()
        # The event identifiers are the listener table's, in the order the helper listens.
        event = lambda name, payload=None, id=None: {"event": "kabuk://" + name, "payload": payload, "id": id}
        e2e.run("xdotool", "windowsize", "--sync", str(window), "1000", "700", check=False)
        self.wait_for("the resize", lambda s: s == event("resize", {"width": 1000, "height": 700}, 0))
        # The window's position is its frame's, as the window is placed.
        e2e.run("xdotool", "windowmove", "--sync", str(window), "40", "50", check=False)
        self.wait_for("the move", lambda s: s == event("move", {"x": 40, "y": 50}, 1))
        e2e.run("xdotool", "windowminimize", "--sync", str(window), check=False)
        self.wait_for("the blur", lambda s: s == event("blur", None, 5))
        e2e.run("xdotool", "windowactivate", "--sync", str(window), check=False)
        blurred = max(n for n, s in enumerate(self.page_said()) if s == event("blur", None, 5))
        self.wait_for("the focus after the blur",
                      lambda s: s == event("focus", None, 4) and s in self.page_said()[blurred:])
        e2e.close_as_user(window)
        status, _ = self.finish(process)
        self.assertEqual(status, 0, open(self.said.name, encoding="utf-8").read())

    def test_dragged_files_are_window_events_for_a_listening_page_and_text_cannot_be_dropped(self):
        folder = os.path.join(self.root, "dragged")
        os.makedirs(folder)
        paths = [os.path.join(folder, "film.txt"), os.path.join(folder, "aile dostu ş.txt")]
        for path in paths:
            open(path, "w").close()
        process, window = self.start_listening()
        source_said = tempfile.NamedTemporaryFile(prefix="kabuk-source-")
        self.addCleanup(source_said.close)
        self.start(program=os.environ["KABUK_DRAG_SOURCE"], args=paths, stdout=source_said,
                   stderr=subprocess.DEVNULL)
        source = e2e.geometry(e2e.wait_for_window("^kabuk drag source$"))
        g = e2e.geometry(window)
        self.assertTrue(source["x"] + source["width"] < g["x"] or source["y"] + source["height"] < g["y"],
                        f"the drag source {source} covers the window {g}")

        def said_by_source():
            with open(source_said.name, encoding="utf-8") as said:
                return said.read().splitlines()

        def wait_for_source(words, count=1, timeout=20):
            """The `count`-th line of the source that begins with these words."""
            deadline = time.monotonic() + timeout
            words = words.split()
            while len(lines := [s for s in said_by_source() if s.split()[:len(words)] == words]) < count:
                if time.monotonic() > deadline:
                    self.fail(f"the drag source never said {words} {count} times; it said {said_by_source()}")
                time.sleep(0.05)
            return lines[count - 1]

        def move(x, y):
            e2e.run("xdotool", "mousemove", str(x), str(y))

        def press(area):
            # Past the drag threshold inside the area, so the drag starts before the window.
            x, y = source["x"] + {"files": 60, "text": 180}[area], source["y"] + 60
            move(x, y)
            e2e.run("xdotool", "mousedown", "1")
            time.sleep(0.1)
            for step in (10, 20, 30):
                move(x + step, y)
                time.sleep(0.05)

        def release():
            e2e.run("xdotool", "mouseup", "1")

        def in_window(x, y):
            move(g["x"] + x, g["y"] + y)

        def drag_events():
            return [s for s in self.page_said() if isinstance(s, dict) and s["event"].startswith("kabuk://drag-")]

        def wait_for_event(name, count, payload=...):
            """Until the page has said the `count`-th event `name`, with `payload` if given."""
            def condition(_):
                events = [e for e in drag_events() if e["event"] == "kabuk://" + name]
                return len(events) >= count and (payload is ... or events[count - 1]["payload"] == payload)
            self.wait_for(f"{name} number {count} with {payload}", condition)

        first, last = (200, 150), (640, 400)
        at = lambda point: {"x": point[0], "y": point[1]}  # noqa: E731

        # Text over the window and released there: the source is never offered an action, and the
        # page hears nothing (its events come in order, so none comes before the files' first).
        press("text")
        in_window(*first)
        wait_for_source(f"over text {window}")
        in_window(*last)
        time.sleep(0.3)
        release()
        self.assertEqual(wait_for_source("end text"), "end text not-dropped none", self.page_said())

        # Files over the window and out again; then over it and dropped.
        press("files")
        in_window(*first)
        wait_for_event("drag-enter", 1, {"paths": paths, "position": at(first)})
        in_window(*last)
        wait_for_event("drag-over", 1, {"position": at(last)})
        move(g["x"] + g["width"] + 100, g["y"] + last[1])
        wait_for_event("drag-leave", 1)
        release()
        self.assertEqual(wait_for_source("end files"), "end files not-dropped none", self.page_said())

        press("files")
        in_window(*first)
        wait_for_event("drag-enter", 2, {"paths": paths, "position": at(first)})
        in_window(*last)
        wait_for_event("drag-over", 2, {"position": at(last)})
        release()
        wait_for_event("drag-drop", 1, {"paths": paths, "position": at(last)})
        self.assertEqual(wait_for_source("end files", 2), "end files dropped copy", self.page_said())
        time.sleep(0.5)  # for any late event of the page's own

        names = [e["event"][len("kabuk://"):] for e in drag_events()]
        names = [n for i, n in enumerate(names) if i == 0 or n != "drag-over" or names[i - 1] != n]
        self.assertEqual(names, ["drag-enter", "drag-over", "drag-leave", "drag-enter", "drag-over", "drag-drop"])
        for over in (e for e in drag_events() if e["event"] == "kabuk://drag-over"):
            self.assertIn(over["payload"]["position"], [at(first), at(last)])
        self.assertEqual([e["payload"] for e in drag_events() if e["event"] == "kabuk://drag-leave"], [None])
        self.assertEqual([s for s in self.page_said() if isinstance(s, str) and s.startswith("dom ")], [],
                         "the page's own drag handlers saw a drag")
        self.assertNotIn("action text copy", said_by_source())
        self.assertIn("action files copy", said_by_source())
        e2e.close_as_user(window)
        status, _ = self.finish(process)
        self.assertEqual(status, 0, open(self.said.name, encoding="utf-8").read())


if __name__ == "__main__":
    e2e.PROGRAM = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
