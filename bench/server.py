"""The HTTP server on 127.0.0.1 that serves the page under test and records, by the monotonic
clock, when it was requested and when it reported its onload, its first frame and what else it
reports (with what came with each report)."""

import http.server
import mimetypes
import threading
import time

PAGE_PATH = "/page"


class PageServer:
    """Serves one page at a time at PAGE_PATH: every program loads the same address and the
    run in progress decides what is behind it."""

    def __init__(self, port):
        self._lock = threading.Lock()
        self._changed = threading.Condition(self._lock)
        self._token, self._body, self._events, self._data = None, b"", {}, {}
        self._resources = {}
        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), self._handler())
        self._httpd.daemon_threads = True
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)
        self._thread.start()

    @property
    def port(self):
        return self._httpd.server_address[1]

    def address(self):
        return f"http://127.0.0.1:{self.port}{PAGE_PATH}"

    def serve(self, token, body, resources=None):
        """Puts a new page behind the address, with what it loads (path -> bytes, of the type
        the path's extension names); its events are recorded under the token."""
        with self._lock:
            self._token, self._body, self._events, self._data = token, body.encode(), {}, {}
            self._resources = resources or {}

    def wait_for(self, event, deadline):
        """The moment the event happened, or None when the deadline (monotonic) passed first."""
        with self._changed:
            while event not in self._events:
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._changed.wait(left)
            return self._events[event]

    def events(self):
        with self._lock:
            return dict(self._events)

    def data(self, event):
        """What came with the report of the event, as bytes (None when it has not come)."""
        with self._lock:
            return self._data.get(event)

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()

    def _record(self, token, event, data=b""):
        now = time.monotonic()
        with self._changed:
            # Only the first of each and only for the page now served: a late report from an
            # earlier run must not count for this one.
            if token == self._token and event not in self._events:
                self._events[event] = now
                self._data[event] = data
                self._changed.notify_all()

    def _handler(self):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                with server._lock:
                    resource = server._resources.get(self.path)
                if resource is not None:
                    return self._resource(resource)
                if self.path != PAGE_PATH:
                    return self._reply(404)
                with server._lock:
                    token, body = server._token, server._body
                server._record(token, "request")
                self._reply(200, body, "text/html; charset=utf-8")

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                data = self.rfile.read(length) if length else b""
                parts = self.path.split("/")
                if len(parts) != 4 or parts[1] != "report":
                    return self._reply(404)
                server._record(parts[2], parts[3], data)
                self._reply(204)

            def _resource(self, resource):
                """The whole resource, or the one range of it asked for (a video's player
                asks for ranges, and seeks with them when it loops)."""
                kind = mimetypes.guess_type(self.path)[0] or "application/octet-stream"
                asked = self.headers.get("Range", "")
                if not asked.startswith("bytes=") or "," in asked:
                    return self._reply(200, resource, kind)
                first, _, last = asked[len("bytes="):].partition("-")
                try:
                    start = int(first) if first else len(resource) - int(last)
                    end = int(last) if first and last else len(resource) - 1
                except ValueError:
                    return self._reply(200, resource, kind)
                end = min(end, len(resource) - 1)
                if start < 0 or start > end:
                    return self._reply(416, extra={"Content-Range": f"bytes */{len(resource)}"})
                self._reply(206, resource[start:end + 1], kind,
                            {"Content-Range": f"bytes {start}-{end}/{len(resource)}"})

            def _reply(self, status, body=b"", content_type=None, extra=None):
                self.send_response(status)
                if content_type:
                    self.send_header("Content-Type", content_type)
                for name, value in (extra or {}).items():
                    self.send_header(name, value)
                if content_type and status in (200, 206):
                    self.send_header("Accept-Ranges", "bytes")
                self.send_header("Cache-Control", "no-store")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        return Handler
