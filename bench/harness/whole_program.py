#!/usr/bin/env python3
"""Whole-program figures of the SOLVARI Film client beside a bare WebKitGTK window.

Runs, in one run and interleaved, the program (its end-to-end build, whose start page is
http://127.0.0.1:47800/) and the bare window on the same page served by a small loopback
service of this harness, each launch with a fresh HOME. Prints medians with min and max and the
ratio program / bare. See bench/README.md for what each figure means and how it is taken.

Every launch is bounded in time and ends by itself; the service listens on 127.0.0.1 only.
Run it through bench/run-startup.sh, which builds both programs and provides the display.
"""

from __future__ import annotations

import argparse
import ctypes
import http.server
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

HOST = "127.0.0.1"
PORT = 47800
START_PAGE = f"http://{HOST}:{PORT}/"
# The same page with the program's page scripts run first (the bridge-in-bare launch).
SCRIPTED_PAGE_PATH = "/with-page-scripts"

COMMAND = "plugin:window|set_title"
REFUSAL = f"Command {COMMAND} not allowed by ACL"

SETTLE_AFTER_LOAD = 2.0        # seconds between the load event and the memory/CPU sample
ENGINE_UP_TIMEOUT = 30.0       # spawn -> first request
LOAD_TIMEOUT = 30.0            # first request -> load event
ROUND_TRIP_TIMEOUT = 60.0      # release -> round-trip results
STALL_TIMEOUT = 10             # seconds without an answer before the page reports a stall
WARMUP_SECONDS = 10.0          # time cap of the warm-up calls
SAMPLE_TIMEOUT = 5.0           # /warmed -> the harness's sample of the tree
SHUTDOWN_TIMEOUT = 5.0         # SIGTERM -> everything gone, else SIGKILL
SHUTDOWN_TARGET = 1.0          # nothing may be left this long after SIGTERM

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")

# The page. After its load event it reports to the service, then waits for the harness to say
# whether to measure round trips. Through the program it calls the bridge's invoke; in the bare
# window, which has no bridge, it sends the request the bridge's transport sends for the same
# call (POST to the ipc scheme with the bridge's headers and a JSON body) and reads the answer
# the way the transport does.
PAGE = r"""<!doctype html>
<html><head><meta charset="utf-8"><title>bench</title></head>
<body><p>bench page</p>
<script>
'use strict';
const COMMAND = %(command)s;

function post(path, value) {
  return fetch(path, { method: 'POST', headers: { 'Content-Type': 'application/json' },
                       body: JSON.stringify(value) });
}

function bridgeCall() {
  return window.__KABUK_INTERNALS__.invoke(COMMAND, { title: 'bench' })
    .then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }));
}

const invokeKey = 'bench-invoke-key-000';
function bareCall(ids = window.crypto.getRandomValues(new Uint32Array(2))) {
  const headers = new Headers();
  headers.set('Content-Type', 'application/json');
  headers.set('Kabuk-Callback', String(ids[0]));
  headers.set('Kabuk-Error', String(ids[1]));
  headers.set('Kabuk-Invoke-Key', invokeKey);
  return fetch('ipc://localhost/' + encodeURIComponent(COMMAND),
               { method: 'POST', body: JSON.stringify({ title: 'bench' }), headers })
    .then((response) => {
      const ok = response.headers.get('Kabuk-Response') === 'ok';
      return response.json().then((value) => ({ ok, value }));
    });
}

async function sequential(call, count, seconds) {
  const deadline = performance.now() + seconds * 1000;
  const start = performance.now();
  let done = 0;
  while (done < count && performance.now() < deadline) {
    await call();
    done += 1;
  }
  return { done, seconds: (performance.now() - start) / 1000 };
}

async function concurrent(call, count, inFlight, seconds) {
  const deadline = performance.now() + seconds * 1000;
  const start = performance.now();
  let started = 0;
  let done = 0;
  async function worker() {
    while (started < count && performance.now() < deadline) {
      started += 1;
      await call();
      done += 1;
    }
  }
  await Promise.all(Array.from({ length: inFlight }, worker));
  return { done, seconds: (performance.now() - start) / 1000 };
}

// Three ways of calling, in one page, in blocks that take turns (the compare-in-bare launch):
// the bare call; the bare call with the callback registry's four Map operations around it, the
// least the bridge's invoke does besides; and the bridge's invoke. Each block has the same number
// of calls in flight, and the order within a turn rotates, so that no way always comes first.
const registry = new Map();
function noop() {}
function mappedCall() {
  const ids = window.crypto.getRandomValues(new Uint32Array(2));
  const callback = ids[0];
  const error = ids[1];
  registry.set(callback, noop);
  registry.set(error, noop);
  return bareCall(ids).then((outcome) => {
    registry.delete(callback);
    registry.delete(error);
    return outcome;
  });
}

async function compare(plan) {
  const ways = { fetch: bareCall, 'fetch+map': mappedCall, invoke: bridgeCall };
  const names = Object.keys(ways);
  const call = (name) => { const way = ways[name]; return () => { calls += 1; return way(); }; };
  const first = {};
  for (const name of names) first[name] = await call(name)();
  phase = 'warm-up';
  for (const name of names) await sequential(call(name), plan.warmup, plan.warmup_seconds / names.length);
  await post('/warmed', { calls });
  const warmed = calls;
  phase = 'turns';
  const turns = [];
  for (let turn = 0; turn < plan.turns; turn++) {
    const rates = {};
    for (let i = 0; i < names.length; i++) {
      const name = names[(turn + i) %% names.length];
      const block = await concurrent(call(name), plan.block, plan.in_flight, plan.seconds);
      rates[name] = block.done / block.seconds;
    }
    turns.push(rates);
  }
  phase = 'last call';
  const last = {};
  for (const name of names) last[name] = await call(name)();
  return { bridge: !!window.__KABUK_INTERNALS__, compare: turns, first, last,
           measured_calls: calls - warmed };
}

let calls = 0;
let phase = 'first call';
async function roundTrips(plan) {
  const once = window.__KABUK_INTERNALS__ ? bridgeCall : bareCall;
  const call = () => { calls += 1; return once(); };
  const first = await call();
  phase = 'warm-up';
  await sequential(call, plan.warmup, plan.warmup_seconds);
  await post('/warmed', { calls });
  const warmed = calls;
  phase = 'sequential';
  const seq = await sequential(call, plan.sequential, plan.seconds);
  phase = 'concurrent';
  const conc = await concurrent(call, plan.concurrent, plan.in_flight, plan.seconds);
  phase = 'last call';
  const last = await call();
  return { bridge: !!window.__KABUK_INTERNALS__, first, last, sequential: seq, concurrent: conc,
           measured_calls: calls - warmed };
}

// A call that never settles would hold the loops forever; say where it happened instead. Every
// loop makes its next call only once an earlier one has settled, so calls stop being made.
function stalled(seconds) {
  return new Promise((resolve) => {
    let seen = -1;
    let still = 0;
    const timer = setInterval(() => {
      if (calls !== seen) { seen = calls; still = 0; return; }
      if (++still < seconds) return;
      clearInterval(timer);
      const registry = window.__KABUK_INTERNALS__ ? window.__KABUK_INTERNALS__.callbacks.size : 0;
      resolve({ failure: `no answer for ${seconds} s in the ${phase} loop, after ${calls} calls; ` +
                         `${registry} callbacks registered` });
    }, 1000);
  });
}

window.addEventListener('load', async () => {
  await post('/loaded', { at: performance.now() });
  const plan = await (await fetch('/go')).json();
  if (!plan.round_trips) return;
  let result;
  try {
    const run = plan.turns ? compare(plan) : roundTrips(plan);
    result = await Promise.race([run, stalled(plan.stall_seconds)]);
  } catch (e) {
    result = { failure: String(e) };
  }
  await post('/result', result);
});
</script>
</body></html>
""" % {"command": json.dumps(COMMAND)}


# --- the loopback service -----------------------------------------------------------------

class Launch:
    """What the service saw of one launch; times are time.monotonic()."""

    def __init__(self, plan: dict):
        self.plan = plan
        self.first_request = threading.Event()
        self.first_request_at = 0.0
        self.loaded = threading.Event()
        self.loaded_at = 0.0
        self.go = threading.Event()
        self.warmed = threading.Event()   # the page has made its warm-up calls
        self.sampled = threading.Event()  # the harness has sampled the tree after them
        self.result = threading.Event()
        self.result_value: dict | None = None


class Service(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    page_scripts = ""  # the program's page scripts, when the bridge-in-bare launch is made

    def __init__(self):
        super().__init__((HOST, PORT), Handler)
        self.lock = threading.Lock()
        self.launch: Launch | None = None

    def handle_error(self, request, client_address):
        # A page whose process has just been ended drops its connections; that is expected.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server: Service

    def log_message(self, *args):
        pass

    def current(self) -> Launch | None:
        with self.server.lock:
            return self.server.launch

    def answer(self, status: int, body: bytes, content_type: str):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def read_body(self) -> bytes:
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(min(length, 1 << 20)) if length > 0 else b""

    def do_GET(self):
        now = time.monotonic()
        launch = self.current()
        if self.path in ("/", SCRIPTED_PAGE_PATH):
            if launch and not launch.first_request.is_set():
                launch.first_request_at = now
                launch.first_request.set()
            page = PAGE
            if self.path == SCRIPTED_PAGE_PATH:
                # In a script element of their own, ahead of the page's, as the engine runs
                # them at document start.
                page = page.replace("<script>", "<script>" + self.server.page_scripts + "</script>\n<script>", 1)
            self.answer(200, page.encode(), "text/html; charset=utf-8")
        elif self.path == "/go":
            plan = {"round_trips": False}
            if launch and launch.go.wait(ENGINE_UP_TIMEOUT + LOAD_TIMEOUT + SETTLE_AFTER_LOAD):
                plan = launch.plan
            self.answer(200, json.dumps(plan).encode(), "application/json")
        else:
            self.answer(404, b"not found", "text/plain")

    def do_POST(self):
        now = time.monotonic()
        body = self.read_body()
        launch = self.current()
        if self.path == "/loaded" and launch:
            if not launch.loaded.is_set():
                launch.loaded_at = now
                launch.loaded.set()
            self.answer(204, b"", "text/plain")
        elif self.path == "/warmed" and launch:
            # The page waits for this answer, so the sample is taken before its measured loops.
            launch.warmed.set()
            launch.sampled.wait(SAMPLE_TIMEOUT)
            self.answer(204, b"", "text/plain")
        elif self.path == "/result" and launch:
            try:
                launch.result_value = json.loads(body)
            except ValueError:
                launch.result_value = {"failure": "unreadable result"}
            launch.result.set()
            launch.warmed.set()  # a page that failed in its warm-up posts no /warmed
            self.answer(204, b"", "text/plain")
        else:
            self.answer(404, b"not found", "text/plain")


# --- the process tree ---------------------------------------------------------------------

def become_subreaper():
    """Orphaned engine processes come back to this harness, so that their end can be seen and
    they can be reaped instead of lingering as zombies of a container's init."""
    PR_SET_CHILD_SUBREAPER = 36
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    except OSError:
        pass


def read_stat(pid: int) -> list[str] | None:
    """The fields of /proc/<pid>/stat after the command name: [0] is the state (field 3)."""
    try:
        text = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    return text[text.rindex(")") + 2:].split()


def process_tree(root: int) -> list[int]:
    children: dict[int, list[int]] = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        fields = read_stat(int(entry))
        if fields:
            children.setdefault(int(fields[1]), []).append(int(entry))
    tree, queue = [], [root]
    while queue:
        pid = queue.pop()
        tree.append(pid)
        queue.extend(children.get(pid, []))
    return tree


def alive(pid: int) -> bool:
    fields = read_stat(pid)
    return fields is not None and fields[0] not in ("Z", "X")


def process_name(pid: int) -> str:
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


def kib_field(path: str, name: str) -> int:
    try:
        for line in Path(path).read_text().splitlines():
            if line.startswith(name + ":"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


@dataclass
class TreeSample:
    pids: list[int]
    processes: list[dict]
    pss_kib: int
    uss_kib: int
    peak_rss_kib: int
    cpu_seconds: float


def sample_tree(root: int) -> TreeSample:
    pids = [pid for pid in process_tree(root) if alive(pid)]
    processes = []
    for pid in pids:
        fields = read_stat(pid)
        # utime, stime, cutime, cstime: fields 14 to 17. The children's part holds every child
        # that its parent has reaped, so an engine process that has already ended still counts
        # through its parent.
        ticks = sum(int(v) for v in fields[11:15]) if fields else 0
        processes.append({
            "pid": pid,
            "name": process_name(pid),
            "pss_kib": kib_field(f"/proc/{pid}/smaps_rollup", "Pss"),
            "uss_kib": kib_field(f"/proc/{pid}/smaps_rollup", "Private_Clean")
                       + kib_field(f"/proc/{pid}/smaps_rollup", "Private_Dirty"),
            "peak_rss_kib": kib_field(f"/proc/{pid}/status", "VmHWM"),
            "cpu_seconds": ticks / CLOCK_TICKS,
        })
    return TreeSample(pids, processes, sum(p["pss_kib"] for p in processes),
                      sum(p["uss_kib"] for p in processes),
                      sum(p["peak_rss_kib"] for p in processes),
                      sum(p["cpu_seconds"] for p in processes))


def reap(pids: list[int]):
    for pid in pids:
        try:
            os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            pass


# --- one launch ---------------------------------------------------------------------------

@dataclass
class Figures:
    engine_up: float | None = None
    load: float | None = None
    pss_mb: float | None = None
    uss_mb: float | None = None
    peak_rss_mb: float | None = None
    cpu_seconds: float | None = None
    cpu_per_round_trip_us: dict[str, float] = field(default_factory=dict)
    sequential_rate: float | None = None
    concurrent_rate: float | None = None
    shutdown: float | None = None
    left_after_target: int = 0
    processes: list[dict] = field(default_factory=list)
    compare: list[dict] = field(default_factory=list)  # per turn: way of calling -> calls/s
    round: int = 0
    failure: str | None = None


def check_round_trips(result: dict, through_bridge: bool, program_host: bool) -> str | None:
    """The calls must have had the answer that the figure claims to measure: the program's host
    refuses the command; the bare handler answers null."""
    if "failure" in result:
        return result["failure"]
    if result.get("bridge") != through_bridge:
        return "the page " + ("found no bridge" if through_bridge else "found a bridge")
    outcomes = []
    for key in ("first", "last"):
        outcome = result.get(key) or {}
        # A comparison calls every way once at each end.
        outcomes += outcome.values() if "compare" in result else [outcome]
    for outcome in outcomes:
        if program_host and (outcome.get("ok") or outcome.get("value") != REFUSAL):
            return f"the program answered {outcome!r}, not the refusal {REFUSAL!r}"
        if not program_host and (not outcome.get("ok") or outcome.get("value") is not None):
            return f"the bare handler answered {outcome!r}"
    return None


def run_launch(service: Service, command: list[str], scratch: Path, plan: dict, log) -> Figures:
    figures = Figures()
    home = Path(tempfile.mkdtemp(prefix="home-", dir=scratch))
    env = dict(os.environ)
    env.update({
        "HOME": str(home),
        "XDG_DATA_HOME": str(home / ".local/share"),
        "XDG_CONFIG_HOME": str(home / ".config"),
        "XDG_CACHE_HOME": str(home / ".cache"),
    })
    launch = Launch(plan)
    with service.lock:
        service.launch = launch

    log.write(f"\n=== {' '.join(command)}\n")
    log.flush()
    spawned_at = time.monotonic()
    process = subprocess.Popen(command, env=env, cwd=home, stdin=subprocess.DEVNULL,
                               stdout=log, stderr=log)
    tree: list[int] = [process.pid]
    try:
        if not launch.first_request.wait(ENGINE_UP_TIMEOUT):
            figures.failure = "no request for the start page"
            return figures
        figures.engine_up = launch.first_request_at - spawned_at
        if not launch.loaded.wait(LOAD_TIMEOUT):
            figures.failure = "no load event"
            return figures
        figures.load = launch.loaded_at - spawned_at

        time.sleep(max(0.0, launch.loaded_at + SETTLE_AFTER_LOAD - time.monotonic()))
        sample = sample_tree(process.pid)
        tree = sample.pids
        figures.pss_mb = sample.pss_kib * 1024 / 1e6
        figures.uss_mb = sample.uss_kib * 1024 / 1e6
        figures.peak_rss_mb = sample.peak_rss_kib * 1024 / 1e6
        figures.cpu_seconds = sample.cpu_seconds
        figures.processes = sample.processes

        launch.go.set()
        if plan.get("round_trips"):
            # CPU per round trip counts the measured loops only, not the warm-up calls.
            if not launch.warmed.wait(ROUND_TRIP_TIMEOUT):
                figures.failure = "no round-trip results"
                return figures
            before = sample_tree(process.pid)
            launch.sampled.set()
            if not launch.result.wait(ROUND_TRIP_TIMEOUT):
                figures.failure = "no round-trip results"
                return figures
            result = launch.result_value or {}
            after = sample_tree(process.pid)
            calls = max(1, int(result.get("measured_calls") or 1))
            for end in after.processes:
                start = next((p for p in before.processes if p["pid"] == end["pid"]), None)
                if start:
                    spent = end["cpu_seconds"] - start["cpu_seconds"]
                    figures.cpu_per_round_trip_us[end["name"]] = spent / calls * 1e6
            problem = check_round_trips(result, plan["through_bridge"], plan["program_host"])
            if problem:
                figures.failure = problem
                return figures
            if plan.get("turns"):
                figures.compare = result["compare"]
            else:
                seq, conc = result["sequential"], result["concurrent"]
                # A loop of no calls (when profiling the other one) takes no time and has no rate.
                figures.sequential_rate = seq["done"] / seq["seconds"] if seq["seconds"] > 0 else 0.0
                figures.concurrent_rate = conc["done"] / conc["seconds"] if conc["seconds"] > 0 else 0.0

        tree = sorted(set(tree) | set(process_tree(process.pid)))
        terminated_at = time.monotonic()
        process.send_signal(signal.SIGTERM)
        while time.monotonic() - terminated_at < SHUTDOWN_TIMEOUT:
            reap([p for p in tree if p != process.pid])
            if not any(alive(p) for p in tree):
                figures.shutdown = time.monotonic() - terminated_at
                break
            time.sleep(0.002)
        if figures.shutdown is None or figures.shutdown > SHUTDOWN_TARGET:
            figures.left_after_target = 1
        return figures
    finally:
        launch.go.set()
        tree = sorted(set(tree) | set(process_tree(process.pid)))
        for pid in tree:
            if alive(pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            pass
        reap(tree)
        with service.lock:
            service.launch = None
        shutil.rmtree(home, ignore_errors=True)


# --- the run ------------------------------------------------------------------------------

def median_min_max(values: list[float]) -> tuple[float, float, float] | None:
    return (statistics.median(values), min(values), max(values)) if values else None


def fmt(stat, unit_format: str) -> str:
    if stat is None:
        return "n/a"
    med, lo, hi = stat
    return f"{unit_format.format(med)} [{unit_format.format(lo)}–{unit_format.format(hi)}]"


def tree_summary(launches: list[Figures]) -> str:
    by_name: dict[str, list[dict]] = {}
    for figures in launches:
        for process in figures.processes:
            by_name.setdefault(process["name"], []).append(process)
    parts = []
    for name, entries in sorted(by_name.items()):
        pss = statistics.median(e["pss_kib"] for e in entries) * 1024 / 1e6
        cpu = statistics.median(e["cpu_seconds"] for e in entries)
        parts.append(f"{name} {pss:.1f} MB {cpu:.2f} s")
    return "; ".join(parts) or "n/a"


def round_trip_cpu(launches: list[Figures]) -> str:
    by_name: dict[str, list[float]] = {}
    for figures in launches:
        for name, value in figures.cpu_per_round_trip_us.items():
            by_name.setdefault(name, []).append(value)
    return "; ".join(f"{name} {statistics.median(v):.0f} µs" for name, v in sorted(by_name.items())) or "n/a"


ROWS = [
    # key, label, format, target kind
    ("engine_up", "spawn → first request (s)", "{:.3f}", None),
    ("load", "spawn → load event (s)", "{:.3f}", ("ratio_max", 1.05)),
    ("pss_mb", "PSS of the tree at load + 2 s (MB)", "{:.1f}", ("plus_max", 5.0)),
    ("uss_mb", "private memory (USS) of the tree (MB)", "{:.1f}", None),
    ("peak_rss_mb", "peak RSS, sum of VmHWM (MB)", "{:.1f}", None),
    ("cpu_seconds", "CPU of the tree until load + 2 s (s)", "{:.2f}", None),
    ("sequential_rate", "round trips/s, sequential", "{:.0f}", ("ratio_min", 0.9)),
    ("concurrent_rate", "round trips/s, 100 in flight", "{:.0f}", ("ratio_min", 0.9)),
    ("shutdown", "SIGTERM → tree gone (s)", "{:.3f}", ("below", SHUTDOWN_TARGET)),
]


def report(results: dict[str, list[Figures]], out=sys.stdout) -> bool:
    program = results["program"] + results["program-ipc"]
    bare = results["bare"] + results["bare-ipc"]
    header = f"{'figure':<40} {'program, median [min–max]':<28} {'bare, median [min–max]':<28} {'ratio':>7}  target"
    print(header, file=out)
    print("-" * len(header), file=out)
    all_met = True
    for key, label, number, target in ROWS:
        a = median_min_max([getattr(f, key) for f in program if getattr(f, key) is not None])
        b = median_min_max([getattr(f, key) for f in bare if getattr(f, key) is not None])
        ratio = f"{a[0] / b[0]:.3f}" if a and b and b[0] else "n/a"
        verdict = ""
        if target and a and b:
            kind, limit = target
            if kind == "ratio_max":
                met, text = a[0] <= limit * b[0], f"≤ {limit} × bare"
            elif kind == "ratio_min":
                met, text = a[0] >= limit * b[0], f"≥ {limit} × bare"
            elif kind == "plus_max":
                met, text = a[0] <= b[0] + limit, f"≤ bare + {limit:g} MB"
            else:
                left = sum(f.left_after_target for f in results["program"] + results["program-ipc"])
                met, text = left == 0, f"all gone < {limit:g} s ({left} launches missed)"
            verdict = f"{text}: {'met' if met else 'MISSED'}"
            all_met &= met
        elif target:
            verdict = "no figures"
            all_met = False
        print(f"{label:<40} {fmt(a, number):<28} {fmt(b, number):<28} {ratio:>7}  {verdict}", file=out)
    return all_met


def report_page_side(results: dict[str, list[Figures]], out=sys.stdout):
    """The bridge's page side in the bare window, beside the bare page's own fetch there."""
    scripted, bare = results["bridge-in-bare"], results["bare-ipc"]
    if not scripted:
        return
    print("bridge-in-bare: the program's page scripts and invoke in the bare window", file=out)
    for key, label in (("sequential_rate", "round trips/s, sequential"),
                       ("concurrent_rate", "round trips/s, 100 in flight")):
        a = median_min_max([getattr(f, key) for f in scripted if getattr(f, key) is not None])
        b = median_min_max([getattr(f, key) for f in bare if getattr(f, key) is not None])
        ratio = f"{a[0] / b[0]:.3f} × bare-ipc" if a and b and b[0] else ""
        print(f"  {label:<38} {fmt(a, '{:.0f}'):<28} {ratio}", file=out)


def quartiles(values: list[float]) -> str:
    if len(values) < 2:
        return ""
    low, _, high = statistics.quantiles(values, n=4)
    return f"middle half {low:.3f}–{high:.3f}"


def report_per_round(results: dict[str, list[Figures]], out=sys.stdout):
    """Each round's program-ipc launch over the bare-ipc launch next to it."""
    bare = {f.round: f for f in results["bare-ipc"]}
    pairs = [(f, bare[f.round]) for f in results["program-ipc"] if f.round in bare]
    if not pairs:
        return
    print(f"per-round ratios, program-ipc / bare-ipc of the same round ({len(pairs)} rounds)", file=out)
    for key, label in (("sequential_rate", "round trips, sequential"),
                       ("concurrent_rate", "round trips, 100 in flight")):
        ratios = [getattr(a, key) / getattr(b, key) for a, b in pairs if getattr(b, key)]
        if ratios:
            faster = sum(r > 1 for r in ratios)
            print(f"  {label:<38} median {statistics.median(ratios):.3f}  {quartiles(ratios)}  "
                  f"program faster in {faster}", file=out)


COMPARED = (("invoke", "fetch+map"), ("invoke", "fetch"), ("fetch+map", "fetch"))


def report_compare(results: dict[str, list[Figures]], out=sys.stdout):
    """The ways of calling of one page, each launch's median over its turns of the ratio of the
    blocks of one turn, then the median over the launches."""
    launches = [f.compare for f in results["compare-in-bare"] if f.compare]
    if not launches:
        return
    print(f"compare-in-bare: ways of calling in one page, {len(launches)} launches", file=out)
    for a, b in COMPARED:
        medians = [statistics.median(t[a] / t[b] for t in turns) for turns in launches]
        listed = ", ".join(f"{m:.3f}" for m in medians)
        print(f"  {a + ' / ' + b:<20} median {statistics.median(medians):.3f}  (launches: {listed})", file=out)
    for name in ("fetch", "fetch+map", "invoke"):
        rates = [statistics.median(t[name] for t in turns) for turns in launches]
        print(f"  {name:<20} {fmt(median_min_max(rates), '{:.0f}')} calls/s", file=out)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the end-to-end build of the program")
    parser.add_argument("--bare", required=True, help="the bare window (kabuk-bare-window)")
    parser.add_argument("--rounds", type=int, default=7, help="measured rounds (default 7)")
    parser.add_argument("--warmup", type=int, default=1, help="rounds not counted (default 1)")
    # The engine takes a few thousand calls to reach its steady rate (its JIT, among other things,
    # compiles the page's code in tiers): over the first 500 the rate is a third to a half of
    # where it settles.
    parser.add_argument("--warmup-calls", type=int, default=4000,
                        help="sequential calls before the measured loops (default 4000)")
    parser.add_argument("--sequential", type=int, default=2000, help="sequential calls per launch")
    parser.add_argument("--concurrent", type=int, default=10000, help="concurrent calls per launch")
    parser.add_argument("--in-flight", type=int, default=100, help="calls in flight at once")
    parser.add_argument("--seconds", type=float, default=5.0, help="time cap of each call loop")
    parser.add_argument("--launches", default="program,bare,program-ipc,bare-ipc",
                        help="which launches each round makes, from program, bare, program-ipc, "
                             "bare-ipc, bridge-in-bare and compare-in-bare")
    parser.add_argument("--turns", type=int, default=80,
                        help="compare-in-bare: turns, each a block of every way of calling (default 80)")
    parser.add_argument("--block", type=int, default=300,
                        help="compare-in-bare: calls per block, all with --in-flight (default 300)")
    parser.add_argument("--page-scripts", help="kabuk-bench-page-scripts, for bridge-in-bare")
    parser.add_argument("--json", help="also write every launch's figures to this file")
    parser.add_argument("--log", help="the launched programs' output (default: a temporary file)")
    args = parser.parse_args()

    if args.rounds < 1 or args.rounds > 50 or args.warmup < 0 or args.warmup > 5:
        parser.error("--rounds must be 1 to 50 and --warmup 0 to 5")
    if args.warmup_calls < 0:
        parser.error("--warmup-calls must not be negative")
    if args.turns < 1 or args.block < 1:
        parser.error("--turns and --block must be at least 1")
    for path in (args.program, args.bare):
        if not os.access(path, os.X_OK):
            parser.error(f"{path} is not an executable")
    args.program, args.bare = os.path.abspath(args.program), os.path.abspath(args.bare)
    if not os.environ.get("DISPLAY"):
        parser.error("no DISPLAY: run under scripts/with-display (bench/run-startup.sh does)")

    become_subreaper()
    scratch = Path(tempfile.mkdtemp(prefix="kabuk-bench-"))
    log_path = Path(args.log) if args.log else scratch / "launches.log"
    service = Service()
    threading.Thread(target=service.serve_forever, daemon=True).start()

    round_trip_plan = {"round_trips": True, "warmup": args.warmup_calls, "warmup_seconds": WARMUP_SECONDS,
                       "sequential": args.sequential,
                       "concurrent": args.concurrent, "in_flight": args.in_flight,
                       "seconds": args.seconds, "stall_seconds": STALL_TIMEOUT}
    launches = [
        ("program", [args.program], {"round_trips": False}),
        ("bare", [args.bare, START_PAGE], {"round_trips": False}),
        ("program-ipc", [args.program], dict(round_trip_plan, through_bridge=True, program_host=True)),
        ("bare-ipc", [args.bare, "--ipc", START_PAGE],
         dict(round_trip_plan, through_bridge=False, program_host=False)),
        # The program's page side against the bare handler: the bridge's invoke, with the
        # program's host out of the way.
        ("bridge-in-bare", [args.bare, "--ipc", START_PAGE.rstrip("/") + SCRIPTED_PAGE_PATH],
         dict(round_trip_plan, through_bridge=True, program_host=False)),
        # The bridge's invoke against the bare call in one page (see compare() in the page).
        ("compare-in-bare", [args.bare, "--ipc", START_PAGE.rstrip("/") + SCRIPTED_PAGE_PATH],
         dict(round_trip_plan, through_bridge=True, program_host=False, turns=args.turns,
              block=args.block)),
    ]
    results: dict[str, list[Figures]] = {name: [] for name, _, _ in launches}
    chosen = set(args.launches.split(","))
    if not chosen <= set(results):
        parser.error(f"--launches takes names from {', '.join(results)}")
    launches = [launch for launch in launches if launch[0] in chosen]
    if chosen & {"bridge-in-bare", "compare-in-bare"}:
        if not args.page_scripts:
            parser.error("bridge-in-bare needs --page-scripts")
        service.page_scripts = subprocess.run([args.page_scripts], check=True, capture_output=True,
                                              text=True).stdout
    failures = 0
    try:
        with open(log_path, "a") as log:
            for round_number in range(args.warmup + args.rounds):
                counted = round_number >= args.warmup
                tag = f"round {round_number - args.warmup + 1}" if counted else "warm-up"
                for name, command, plan in launches:
                    figures = run_launch(service, command, scratch, plan, log)
                    figures.round = round_number
                    line = (f"{tag:>9} {name:<12} up {figures.engine_up or 0:.3f} s  "
                            f"load {figures.load or 0:.3f} s  PSS {figures.pss_mb or 0:.1f} MB  "
                            f"CPU {figures.cpu_seconds or 0:.2f} s  "
                            f"term {figures.shutdown if figures.shutdown is not None else float('nan'):.3f} s")
                    if figures.sequential_rate:
                        line += f"  rt {figures.sequential_rate:.0f}/s seq {figures.concurrent_rate:.0f}/s conc"
                    if figures.compare:
                        line += "".join(
                            f"  {a}/{b} {statistics.median(t[a] / t[b] for t in figures.compare):.3f}"
                            for a, b in COMPARED)
                    if figures.failure:
                        line += f"  FAILED: {figures.failure}"
                        failures += 1
                    print(line, file=sys.stderr, flush=True)
                    if counted and not figures.failure:
                        results[name].append(figures)
    finally:
        service.shutdown()
        service.server_close()

    if args.json:
        Path(args.json).write_text(json.dumps(
            {name: [vars(f) for f in figures] for name, figures in results.items()}, indent=1))
    print(file=sys.stderr)
    print(f"{args.rounds} rounds after {args.warmup} warm-up, interleaved program / bare")
    for name in ("program", "bare"):
        print(f"  {name} tree at load + 2 s (median of each process): {tree_summary(results[name])}")
    for name in ("program-ipc", "bare-ipc", "bridge-in-bare"):
        if name not in chosen:
            continue
        print(f"  {name} CPU per round trip (median of each process): {round_trip_cpu(results[name])}")
    # A run of comparisons alone has no figures with targets.
    all_met = report(results) if chosen - {"bridge-in-bare", "compare-in-bare"} else True
    report_per_round(results)
    report_page_side(results)
    report_compare(results)
    if failures:
        print(f"{failures} launches failed; see {log_path}")
    if failures == 0:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0 if all_met and not failures else 1


if __name__ == "__main__":
    sys.exit(main())
