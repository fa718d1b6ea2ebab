#!/usr/bin/env python3
"""Slow clients against the FastCGI responder.

Starts qmvcmd under spawn-fcgi on a local socket and runs two scenarios of the same length: normal
clients alone, then the same clients together with slow clients that send a request one byte every
few seconds (and connect again whenever the responder closes them). Each normal client sends one
small validation request per connection, one after another. Prints, per scenario, the requests
answered and failed and the latencies (median, p99, longest), then the ratio of the p99 values.

    tests/cmdline/bench_FastCGISlowClients.py [--qmvcmd build/cmdline/qmvcmd] [--seconds 60]
        [--clients 16] [--slow 8] [--interval 5]
"""

import argparse
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

FCGI_BEGIN_REQUEST, FCGI_END_REQUEST, FCGI_PARAMS, FCGI_STDIN = 1, 3, 4, 5
DOCUMENT = "\ufeff<!DOCTYPE html><html><head><title>t</title></head><body><p><b>x</p></body></html>"


def record(kind, request_id, content=b""):
    return struct.pack(">BBHHBB", 1, kind, request_id, len(content), 0, 0) + content


def whole_request():
    body = DOCUMENT.encode("utf-8")
    return (record(FCGI_BEGIN_REQUEST, 1, struct.pack(">HB5x", 1, 0)) + record(FCGI_PARAMS, 1)
            + record(FCGI_STDIN, 1, body) + record(FCGI_STDIN, 1))


def read_reply(sock):
    """Reads records until END_REQUEST; True when it came."""
    data = b""
    while True:
        while len(data) >= 8:
            _, kind, _, length, padding, _ = struct.unpack(">BBHHBB", data[:8])
            if len(data) < 8 + length + padding:
                break
            if kind == FCGI_END_REQUEST:
                return True
            data = data[8 + length + padding:]
        piece = sock.recv(65536)
        if not piece:
            return False
        data += piece


class Scenario:
    def __init__(self, path, seconds, clients, slow, interval):
        self.path, self.seconds, self.clients, self.slow, self.interval = path, seconds, clients, slow, interval
        self.latencies, self.failures, self.slow_closed = [], 0, 0
        self.lock = threading.Lock()
        self.stop = threading.Event()

    def connect(self, timeout):
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.settimeout(timeout)
        sock.connect(self.path)
        return sock

    def normal_client(self, until):
        request = whole_request()
        while time.monotonic() < until:
            start = time.monotonic()
            ok = False
            try:
                with self.connect(120) as sock:
                    sock.sendall(request)
                    ok = read_reply(sock)
            except OSError:
                ok = False
            with self.lock:
                if ok:
                    self.latencies.append(time.monotonic() - start)
                else:
                    self.failures += 1

    def slow_client(self):
        request = whole_request()
        while not self.stop.is_set():
            try:
                with self.connect(5) as sock:
                    for byte in request:
                        sock.sendall(bytes([byte]))
                        if self.stop.wait(self.interval):
                            return
            except OSError:
                with self.lock:
                    self.slow_closed += 1

    def run(self):
        threads = [threading.Thread(target=self.slow_client, daemon=True) for _ in range(self.slow)]
        for t in threads:
            t.start()
        # The slow clients take their connections first.
        time.sleep(1 if self.slow else 0)
        until = time.monotonic() + self.seconds
        normal = [threading.Thread(target=self.normal_client, args=(until,)) for _ in range(self.clients)]
        for t in normal:
            t.start()
        for t in normal:
            t.join()
        self.stop.set()
        return self


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))] if ordered else float("nan")


def main():
    parser = argparse.ArgumentParser()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--qmvcmd", default=os.path.join(root, "build", "cmdline", "qmvcmd"))
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--clients", type=int, default=16)
    parser.add_argument("--slow", type=int, default=8)
    parser.add_argument("--interval", type=float, default=5)
    args = parser.parse_args()
    spawn = shutil.which("spawn-fcgi")
    if not spawn:
        sys.exit("spawn-fcgi is not installed")

    results = []
    for slow in (0, args.slow):
        with tempfile.TemporaryDirectory(prefix="qm-bench-") as folder:
            env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"),
                       XDG_DATA_HOME=os.path.join(folder, "data"), QXE_CONFIG_DIR=os.path.join(folder, "engine"))
            path = os.path.join(folder, "fcgi.sock")
            responder = subprocess.Popen([spawn, "-n", "-s", path, "--", args.qmvcmd], env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                for _ in range(100):
                    if os.path.exists(path):
                        break
                    time.sleep(0.05)
                time.sleep(0.5)
                scenario = Scenario(path, args.seconds, args.clients, slow, args.interval).run()
            finally:
                responder.terminate()
                responder.wait()
        name = "%d clients alone" % args.clients if not slow else "%d clients with %d slow clients" % (args.clients, slow)
        lat = scenario.latencies
        print("%-32s answered %6d  failed %3d  median %7.1f ms  p99 %8.1f ms  longest %8.1f ms  slow closed %d"
              % (name, len(lat), scenario.failures, 1000 * percentile(lat, 0.5), 1000 * percentile(lat, 0.99),
                 1000 * max(lat, default=float("nan")), scenario.slow_closed))
        results.append(scenario)
    base, loaded = percentile(results[0].latencies, 0.99), percentile(results[1].latencies, 0.99)
    print("p99 with slow clients / p99 alone: %.2f" % (loaded / base))


if __name__ == "__main__":
    main()
