#!/usr/bin/env python3
"""A web server on 127.0.0.1 for the link checker's tests and benchmark.

Prints its port on the first line of standard output, then serves until killed. Every request is
written to the log file as one line: method, target (as the request line has it), and the
Authorization, Cookie, User-Agent and Accept-Language headers.

Paths (the last part is free, to make links distinct):
  /good/x            200 text/html
  /missing/x         404
  /redirect/<k>/x    301 k times, then /good/x
  /temporary/x       302 to /good/x
  /nowhere/x         302 without a Location
  /elsewhere/x       302 to http://localhost:<port>/auth/x (another origin)
  /loop/x            301 to itself
  /tofile/x          302 to file:///etc/passwd
  /slow/<ms>/x       200 after ms milliseconds
  /type/x            200 text/plain (a wrong type for a style sheet or an image)
  /nohead/x          HEAD 405; GET 200 image/png
  /auth/x            401 without an Authorization header
  /status/<code>/x   that status (410, 503, ...) with a small page
  /reset/x           the connection reset before any answer
  /page-<n>.html      an HTML page with n links to /good/0 .. /good/n-1
  /tomailto/x        302 to mailto:someone@example.com
  /anchors/x         200 text/html with the ids "intro" and "caf\u00e9", an a name="old", and
                     "hidden" only inside a comment and a script
  /headerror/<n>/x   HEAD n; GET 200 text/html (a server that answers HEAD badly)
  /gzip/x, /deflate/x  the anchors page packed so (Content-Encoding), whatever the request accepts
  /huge/x            200 text/html of 17 MB, its only id "end" at the end
--delay-ms N delays every answer by N milliseconds.
The most requests served at once so far is kept in the log file's name with ".peak" added.
"""
import argparse
import os
import socket
import struct
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

log_lock = threading.Lock()

ANCHORS_PAGE = """<!DOCTYPE html><html><head><title>anchors</title>
<script>var s = '<p id="hidden">';</script></head><body>
<!-- <p id="hidden"> -->
<h2 ID = intro>Intro</h2><p id='caf&#xE9;'>menu</p><a name="old">old</a>
</body></html>"""


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self):
        fields = [self.command, self.path]
        for name in ("Authorization", "Cookie", "User-Agent", "Accept-Language"):
            value = self.headers.get(name)
            if value is not None:
                fields.append(f"{name}={value}")
        with log_lock:
            self.server.log.write(" ".join(fields) + "\n")
            self.server.log.flush()

    def answer(self, status, body=b"", content_type="text/html; charset=utf-8", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        # Lets the linkchecker program run at the rate its configuration sets (benchmarks).
        self.send_header("LinkChecker", "allow")
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def serve(self):
        with log_lock:
            self.server.serving += 1
            if self.server.serving > self.server.peak:
                self.server.peak = self.server.serving
                # Written beside and renamed: a reader never finds the file emptied for the rewrite.
                with open(self.server.log.name + ".peak.new", "w", encoding="utf-8") as out:
                    out.write(str(self.server.peak))
                os.replace(self.server.log.name + ".peak.new", self.server.log.name + ".peak")
        try:
            self.answer_request()
        finally:
            with log_lock:
                self.server.serving -= 1

    def answer_request(self):
        self.record()
        if self.server.delay:
            time.sleep(self.server.delay)
        path = urlsplit(self.path).path if "://" in self.path else self.path.split("?")[0]
        parts = path.strip("/").split("/")
        kind = parts[0] if parts else ""
        if kind == "good":
            self.answer(200, b"<p>good</p>")
        elif kind == "missing":
            self.answer(404, b"<p>missing</p>")
        elif kind == "redirect" and len(parts) >= 2:
            left = int(parts[1])
            rest = "/".join(parts[2:])
            target = f"/redirect/{left - 1}/{rest}" if left > 1 else f"/good/{rest}"
            self.answer(301, headers=[("Location", target)])
        elif kind == "temporary":
            self.answer(302, headers=[("Location", "/good/" + "/".join(parts[1:]))])
        elif kind == "nowhere":
            self.answer(302)
        elif kind == "elsewhere":
            # the same server under another host name: another origin
            port = self.server.server_address[1]
            self.answer(302, headers=[("Location", f"http://localhost:{port}/auth/" + "/".join(parts[1:]))])
        elif kind == "tofile":
            self.answer(302, headers=[("Location", "file:///etc/passwd")])
        elif kind == "loop":
            self.answer(301, headers=[("Location", path)])
        elif kind == "slow" and len(parts) >= 2:
            time.sleep(int(parts[1]) / 1000.0)
            self.answer(200, b"<p>slow</p>")
        elif kind == "type":
            self.answer(200, b"plain", "text/plain; charset=utf-8")
        elif kind == "nohead":
            if self.command == "HEAD":
                self.answer(405, headers=[("Allow", "GET")])
            else:
                self.answer(200, b"\x89PNG\r\n\x1a\n" + b"\0" * 56, "image/png")
        elif kind == "auth":
            if self.headers.get("Authorization"):
                self.answer(200, b"<p>welcome</p>")
            else:
                self.answer(401, headers=[("WWW-Authenticate", 'Basic realm="test"')])
        elif kind == "status" and len(parts) >= 2:
            self.answer(int(parts[1]), b"<p>status</p>")
        elif kind == "reset":
            # Linger 0: closing sends RST rather than FIN.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close_connection = True
            self.connection.close()
        elif kind == "tomailto":
            self.answer(302, headers=[("Location", "mailto:someone@example.com")])
        elif kind == "anchors":
            self.answer(200, ANCHORS_PAGE.encode())
        elif kind == "headerror" and len(parts) >= 2:
            if self.command == "HEAD":
                self.answer(int(parts[1]))
            else:
                self.answer(200, b"<p>served to GET</p>")
        elif kind in ("gzip", "deflate"):
            if kind == "gzip":
                packer = zlib.compressobj(wbits=31)
            else:
                packer = zlib.compressobj()
            body = packer.compress(ANCHORS_PAGE.encode()) + packer.flush()
            self.answer(200, body, headers=[("Content-Encoding", kind)])
        elif kind == "huge":
            filler = b"<p>filler of a huge page</p>\n" * (17 * 1024 * 1024 // 29)
            self.answer(200, b"<!DOCTYPE html><html><body>\n" + filler + b'<p id="end">end</p></body></html>')
        elif kind.startswith("page-") and kind.endswith(".html"):
            links = "".join(f'<a href="/good/{i}">{i}</a>\n' for i in range(int(kind[5:-5])))
            self.answer(200, f"<!DOCTYPE html><html><head><title>links</title></head><body>\n{links}</body></html>".encode())
        else:
            self.answer(404, b"<p>unknown</p>")

    do_GET = serve
    do_HEAD = serve


class Server(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 128

    def handle_error(self, request, client_address):
        pass  # clients that drop a connection (a check that needed only the headers) are normal


def run(handler):
    """Serves with the handler on a free port of 127.0.0.1 (--log, --delay-ms), the port printed first.

    The Batch Wizard's site (tests/batch/link_site.py) serves its pages this way too."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--delay-ms", type=int, default=0)
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), handler)
    server.delay = args.delay_ms / 1000.0
    server.log = open(args.log, "a", encoding="utf-8")
    server.serving = server.peak = 0
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(run(Handler))
