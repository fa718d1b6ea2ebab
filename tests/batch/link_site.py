#!/usr/bin/env python3
"""A 40-page web site on 127.0.0.1 for the Batch Wizard's link-checking runs and their benchmark.

Prints its port on the first line of standard output, then serves until killed. Every request is
written to the log file as one line: method, path, the User-Agent header and the time of
arrival (t=, milliseconds of a monotonic clock).

  /site/pNN.html      NN = 01..40: page i links to pages 2i and 2i+1 (a tree: each pass of a run
                      finds the next level), to page 1, and:
                        pages 1-10 to /gone/missing-i.html (404),
                        pages 11-13 to /moved/a-k.html (k = 1..3): 301 to /moved/b-k.html, 301 to
                        /moved/final-k.html (200).
                      Pages 39 and 40 share the title "Page 39"; pages 37 and 38 the description
                      "About 37".
  anything else       404

Every answer carries a "LinkChecker" header (lets that program run at the rate it is configured
for). --delay-ms N delays every answer by N milliseconds.
"""
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler

# The engine tests' server runs this site's handler; the source tree gets no compiled copy of it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine"))
import link_server  # noqa: E402

PAGES = 40
BROKEN = 10
MOVED = 3

log_lock = threading.Lock()


def page(i):
    title = "Page 39" if i == 40 else f"Page {i}"
    description = "About 37" if i == 38 else f"About {i}"
    links = [f'<a href="p{j:02d}.html">Page {j}</a>' for j in (2 * i, 2 * i + 1) if j <= PAGES]
    links.append('<a href="p01.html">Home</a>')
    if i <= BROKEN:
        links.append(f'<a href="/gone/missing-{i}.html">Gone {i}</a>')
    if BROKEN < i <= BROKEN + MOVED:
        links.append(f'<a href="/moved/a-{i - BROKEN}.html">Moved {i - BROKEN}</a>')
    items = "".join(f"<li>{link}</li>\n" for link in links)
    return (f'<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>{title}</title>\n'
            f'<meta name="description" content="{description}">\n</head>\n<body>\n<h1>{title}</h1>\n'
            f'<ul>\n{items}</ul>\n</body>\n</html>\n').encode()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # The headers and the body go out in two writes: without this the second waits for the
    # client's delayed acknowledgement (40 ms), as no real server's answer does.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("LinkChecker", "allow")
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def serve(self):
        with log_lock:
            self.server.log.write(f"{self.command} {self.path} User-Agent={self.headers.get('User-Agent', '')}"
                                  f" t={time.monotonic() * 1000:.0f}\n")
            self.server.log.flush()
        if self.server.delay:
            time.sleep(self.server.delay)
        path = self.path.split("?")[0]
        if path.startswith("/site/p") and path.endswith(".html") and path[7:-5].isdigit():
            i = int(path[7:-5])
            if 1 <= i <= PAGES and path == f"/site/p{i:02d}.html":
                return self.answer(200, page(i))
        if path.startswith("/moved/"):
            name = path[len("/moved/"):]
            if name.startswith("a-"):
                return self.answer(301, b"", [("Location", "/moved/b-" + name[2:])])
            if name.startswith("b-"):
                return self.answer(301, b"", [("Location", "/moved/final-" + name[2:])])
            if name.startswith("final-"):
                return self.answer(200, b'<!DOCTYPE html>\n<html lang="en"><head><title>moved</title></head>'
                                        b'<body><p>moved</p></body></html>\n')
        self.answer(404, b"<p>not found</p>")

    do_GET = serve
    do_HEAD = serve


if __name__ == "__main__":
    sys.exit(link_server.run(Handler))
