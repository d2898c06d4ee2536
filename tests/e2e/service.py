"""The loopback test service for the end-to-end tests.

Serves the pages a test sets, records every request and what pages report by POSTing to
/report, serves an attachment download and a short audio file it makes itself.
"""

import io
import json
import math
import struct
import threading
import wave
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HOST = "127.0.0.1"
PORT = 47800
ADDRESS = f"http://{HOST}:{PORT}/"
ATTACHMENT_NAME = "family-list.txt"
ATTACHMENT_BODY = b"SOLVARI attachment body\n"

REPORT_SCRIPT = """
<script>
function report(name, value) {
  return fetch('/report', {method: 'POST', headers: {'Content-Type': 'application/json'},
                           body: JSON.stringify({name: name, value: value})});
}
</script>
"""


def page(body):
    return ("<!doctype html><html><head><meta charset='utf-8'><title>start</title>"
            + REPORT_SCRIPT + "</head><body>" + body + "</body></html>")


def make_wav(seconds=2.0, rate=8000):
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = b"".join(
            struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate)))
            for i in range(int(seconds * rate)))
        w.writeframes(frames)
    return out.getvalue()


class TestService:
    def __init__(self):
        self.pages = {"/": page("<h1>SOLVARI test page</h1>")}
        self.requests = []
        self.reports = []
        self._changed = threading.Condition()
        self._wav = make_wav()
        service = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _send(self, status, body, content_type, extra=()):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for name, value in extra:
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                service._record(self, b"")
                path = self.path.split("?", 1)[0]
                if path == "/download":
                    self._send(200, ATTACHMENT_BODY, "text/plain",
                               [("Content-Disposition", f'attachment; filename="{ATTACHMENT_NAME}"')])
                elif path == "/tone.wav":
                    self._send(200, service._wav, "audio/wav")
                elif path in service.pages:
                    self._send(200, service.pages[path].encode(), "text/html; charset=utf-8")
                else:
                    self._send(404, b"not found", "text/plain")

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                service._record(self, body)
                if self.path == "/report":
                    with service._changed:
                        service.reports.append(json.loads(body))
                        service._changed.notify_all()
                self._send(204 if self.path == "/report" else 404, b"", "text/plain")

        self._server = ThreadingHTTPServer((HOST, PORT), Handler)
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def _record(self, handler, body):
        with self._changed:
            self.requests.append({"method": handler.command, "path": handler.path,
                                  "headers": dict(handler.headers), "body": body})
            self._changed.notify_all()

    def start(self):
        self._thread.start()
        return self

    def stop(self):
        self._server.shutdown()
        self._server.server_close()

    def wait_for_report(self, name, timeout=20):
        """The value of the first report named `name`, waiting for it."""
        with self._changed:
            ok = self._changed.wait_for(
                lambda: any(r.get("name") == name for r in self.reports), timeout)
            if not ok:
                raise AssertionError(f"no report {name!r} within {timeout}s; got {self.reports}")
            return next(r["value"] for r in self.reports if r.get("name") == name)

    def wait_for_request(self, path, timeout=20):
        with self._changed:
            ok = self._changed.wait_for(
                lambda: any(r["path"].split("?")[0] == path for r in self.requests), timeout)
            if not ok:
                raise AssertionError(f"no request for {path} within {timeout}s")
