#!/usr/bin/env python3
"""A local stand-in for the maker's announcement server, for trying the banner and for tests.

It serves a JSON file at the check path, records every request it receives (one JSON object per
line: method, path, raw query and the parsed query as ordered pairs), and can be told to misbehave.

    announcement_server.py --json announcements.json [--port 0] [--misbehave MODE]
                           [--record requests.jsonl] [--connections FILE] [--port-file FILE]

MODE: none (default), status-500, not-json, oversized, stall (accepts, then never answers),
trickle (sends the headers, then one byte a second), deep-nesting (a body of 120 000 nested arrays),
or a redirect: redirect (302 to the same request under /after-redirect, answered as usual),
redirect-then-MODE (the same, then answered in that mode), redirect-loop (302 to itself, for ever),
redirect-to-ftp (302 to an ftp:// address on this machine).

--connections appends a line for every connection accepted, before anything is read from it, so a
client that connects and then waits to be spoken to first (an FTP client) shows there too.

It listens on 127.0.0.1 only. With --port 0 it picks a free port; the port is printed on the first
line of standard output ("listening on 127.0.0.1:PORT") and written to --port-file if given.
The JSON file is read on every check, so it can be edited while the server runs.
"""

import argparse
import http.server
import json
import pathlib
import sys
import threading
import time
import urllib.parse

CHECK_PATH = "/api/announcements"
REPORT_PATH = "/api/analytics/announcement"
OVERSIZED_BYTES = 2 * 1024 * 1024
STALL_SECONDS = 600
DEEP_NESTING_LEVELS = 120000
AFTER_REDIRECT = "/after-redirect"
PLAIN_MODES = ("none", "status-500", "not-json", "oversized", "stall", "trickle", "deep-nesting")
MODES = PLAIN_MODES + ("redirect", "redirect-loop", "redirect-to-ftp") + tuple("redirect-then-" + m for m in PLAIN_MODES[1:])


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):  # quiet: the record file is the log
        pass

    def _record(self):
        parsed = urllib.parse.urlsplit(self.path)
        entry = {
            "method": self.command,
            "path": parsed.path,
            "raw_query": parsed.query,
            "query": urllib.parse.parse_qsl(parsed.query, keep_blank_values=True),
        }
        with self.server.record_lock:
            with open(self.server.record_path, "a", encoding="utf-8") as record:
                record.write(json.dumps(entry) + "\n")
        return parsed.path

    def _send(self, status, body, content_type="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def _misbehave(self):
        mode = self.server.mode
        if mode.startswith("redirect"):
            if mode == "redirect-loop":
                self._redirect(self.path)
                return True
            if mode == "redirect-to-ftp":
                self._redirect("ftp://127.0.0.1:%d%s" % (self.server.server_address[1], self.path))
                return True
            if not self.path.startswith(AFTER_REDIRECT):
                self._redirect(AFTER_REDIRECT + self.path)
                return True
            mode = mode[len("redirect-then-"):] if mode.startswith("redirect-then-") else "none"
        if mode == "status-500":
            self._send(500, b"<html><body>Internal Server Error</body></html>", "text/html")
        elif mode == "not-json":
            self._send(200, b"<html>this is not JSON</html>", "text/html")
        elif mode == "oversized":
            padding = b" " * OVERSIZED_BYTES
            self._send(200, b'{"announcements": [{"id": "big"}]' + padding + b"}")
        elif mode == "deep-nesting":
            self._send(200, b"[" * DEEP_NESTING_LEVELS + b"]" * DEEP_NESTING_LEVELS)
        elif mode == "stall":
            time.sleep(STALL_SECONDS)
        elif mode == "trickle":
            body = json.dumps({"announcements": [{"id": "slow"}]}).encode() * 100
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for i in range(len(body)):
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
                time.sleep(1)
        else:
            return False
        return True

    def _handle(self):
        path = self._record()
        if self._misbehave():
            return
        if path.startswith(AFTER_REDIRECT):
            path = path[len(AFTER_REDIRECT):]
        if path == CHECK_PATH and self.command == "GET":
            self._send(200, pathlib.Path(self.server.json_path).read_bytes())
        elif path == REPORT_PATH and self.command == "POST":
            self._send(200, b'{"ok": true}')
        else:
            self._send(404, b'{"error": "not found"}')

    def do_GET(self):
        self._handle()

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        self._handle()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    connections_path = None

    def process_request(self, request, client_address):
        if self.connections_path:
            with self.record_lock:
                with open(self.connections_path, "a", encoding="utf-8") as connections:
                    connections.write("%s:%d\n" % client_address)
        super().process_request(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--json", required=True, help="file served at the check path")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: any free one)")
    parser.add_argument("--misbehave", choices=MODES, default="none")
    parser.add_argument("--record", default="/dev/null", help="append each request here as a JSON line")
    parser.add_argument("--connections", help="append a line here for every connection accepted")
    parser.add_argument("--port-file", help="write the chosen port here once listening")
    args = parser.parse_args()

    server = Server(("127.0.0.1", args.port), Handler)
    server.connections_path = args.connections
    server.json_path = args.json
    server.mode = args.misbehave
    server.record_path = args.record
    server.record_lock = threading.Lock()

    port = server.server_address[1]
    if args.port_file:  # written whole, then moved into place: a reader never sees half a number
        partial = pathlib.Path(args.port_file + ".partial")
        partial.write_text(str(port))
        partial.replace(args.port_file)
    print(f"listening on 127.0.0.1:{port}", flush=True)

    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
