#!/usr/bin/env python3
"""Memory check of velk-backend under large-body bursts.

For each of four bursts it starts the given velk-backend program afresh on a free loopback
port, signs up one account and sends the burst: 200 requests from 200 threads at once, on
kept-alive connections (the server must close a connection whose body it refuses):

  own-document   PATCH of the account's own profile with a body of just under 8 MB (read, then
                 refused: the document would be past the store's 1 MiB)
  own-1MB        PATCH of the same profile with a 1 MB text, which is stored and sent back
  no-token       POST of an 8 MB body without a token, sent whole without waiting
  after-401      POST headers of an 8 MB body without a token, wait for the answer, then send
                 the body anyway

It samples the server's resident memory (VmRSS in /proc) every 10 ms and prints, per burst, the
peak while it ran and the resident memory 5 seconds after its last answer. It exits 1 when a peak
reaches --peak-mb (default 256) or the memory is not back under --settle-mb (default 64) within
5 seconds; --report-only always exits 0.

What it leaves out: TLS, the data file (the server keeps its store in memory), clients slower than
loopback, and bodies sent in chunks.
"""

import argparse
import json
import socket
import subprocess
import sys
import threading
import time

BODY_BYTES = 8 * 1024 * 1024
REQUESTS = 200
SETTLE_S = 5.0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class Sampler(threading.Thread):
    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid = pid
        self.peak_kb = 0
        self.last_kb = 0
        self.lock = threading.Lock()
        self.running = True

    def run(self):
        while self.running:
            kb = rss_kb(self.pid)
            with self.lock:
                self.last_kb = kb
                self.peak_kb = max(self.peak_kb, kb)
            time.sleep(0.01)

    def reset_peak(self):
        with self.lock:
            self.peak_kb = self.last_kb

    def read(self):
        with self.lock:
            return self.peak_kb, self.last_kb


def connect(port):
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def read_status(s):
    """The status code of the answer, reading the rest of it until the server closes or the
    announced length has come; 0 when no answer came."""
    data = b""
    try:
        while b"\r\n\r\n" not in data:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
        head, _, rest = data.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n")[1:]:
            k, _, v = line.partition(b":")
            if k.strip().lower() == b"content-length":
                length = int(v.strip())
        while len(rest) < length:
            chunk = s.recv(65536)
            if not chunk:
                break
            rest += chunk
        return int(head.split(b" ")[1]) if head.startswith(b"HTTP/") else 0
    except (OSError, ValueError, IndexError):
        return 0


def request_head(method, path, length, token=None):
    lines = [f"{method} {path} HTTP/1.1", "Host: 127.0.0.1", "Content-Type: application/json",
             f"Content-Length: {length}"]
    if token:
        lines.append(f"Authorization: Bearer {token}")
    return ("\r\n".join(lines) + "\r\n\r\n").encode()


def send_whole(port, head, body):
    try:
        with connect(port) as s:
            try:
                s.sendall(head + body)
            except OSError:
                pass  # refused and closed before the whole body went: expected
            return read_status(s)
    except OSError:
        return 0


def send_after_answer(port, head, body):
    try:
        with connect(port) as s:
            s.sendall(head)
            status = read_status(s)
            try:
                s.sendall(body)
                # Give a server that still reads the time to take it in.
                time.sleep(0.2)
                s.sendall(body)
            except OSError:
                pass
            return status
    except OSError:
        return 0


def burst(name, port, sampler, fn):
    sampler.reset_peak()
    statuses = {}
    lock = threading.Lock()

    def one():
        st = fn()
        with lock:
            statuses[st] = statuses.get(st, 0) + 1

    threads = [threading.Thread(target=one) for _ in range(REQUESTS)]
    start = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    took = time.monotonic() - start
    end = time.monotonic()
    settled_at = None
    while time.monotonic() - end < SETTLE_S:
        _, now_kb = sampler.read()
        if settled_at is None and now_kb < args.settle_mb * 1024:
            settled_at = time.monotonic() - end
        time.sleep(0.05)
    peak_kb, after_kb = sampler.read()
    codes = ", ".join(f"{k or 'none'}: {v}" for k, v in sorted(statuses.items()))
    settled = f"{settled_at:.2f} s" if settled_at is not None else "not within 5 s"
    print(f"{name:13s} peak {peak_kb / 1024:7.1f} MB   after 5 s {after_kb / 1024:7.1f} MB   "
          f"under {args.settle_mb} MB: {settled}   ({took:.1f} s; answers {codes})")
    return peak_kb < args.peak_mb * 1024 and settled_at is not None


def main():
    global args
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("program", help="the velk-backend program (a release build)")
    p.add_argument("--peak-mb", type=int, default=256)
    p.add_argument("--settle-mb", type=int, default=64)
    p.add_argument("--report-only", action="store_true")
    args = p.parse_args()

    docs = "/v1/projects/velk-local/databases/(default)/documents"
    prefix = b'{"fields": {"blob": {"stringValue": "'
    suffix = b'"}}}'
    own_body = prefix + b"x" * (BODY_BYTES - 64 - len(prefix) - len(suffix)) + suffix
    # The largest profile the store keeps, each write accepted and answered with the document.
    kept_body = prefix + b"k" * (1000 * 1000) + suffix
    anon_head = request_head("POST", f"{docs}/players?documentId=x", BODY_BYTES)
    anon_body = b"y" * BODY_BYTES
    bursts = [
        ("own-document", lambda port, uid, token: send_whole(
            port, request_head("PATCH", f"{docs}/players/{uid}", len(own_body), token), own_body)),
        ("own-1MB", lambda port, uid, token: send_whole(
            port, request_head("PATCH", f"{docs}/players/{uid}", len(kept_body), token),
            kept_body)),
        ("no-token", lambda port, uid, token: send_whole(port, anon_head, anon_body)),
        ("after-401", lambda port, uid, token: send_after_answer(port, anon_head, anon_body)),
    ]
    ok = True
    for name, fn in bursts:
        result = run_burst(name, fn)
        if result is None:
            return 1
        ok &= result
    print("within bounds" if ok else
          f"OUT OF BOUNDS (peak under {args.peak_mb} MB, back under {args.settle_mb} MB "
          f"within {SETTLE_S:.0f} s)")
    return 0 if ok or args.report_only else 1


def run_burst(name, fn):
    """Runs one burst on a fresh server; whether it stayed within bounds, None when the server
    failed."""
    port = free_port()
    server = subprocess.Popen([args.program, "--port", str(port)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.STDOUT)
    try:
        for _ in range(500):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.01)
        with connect(port) as s:
            s.sendall(request_head("POST", "/v1/accounts:signUp?key=k", 2) + b"{}")
            data = b""
            while b"}" not in data.partition(b"\r\n\r\n")[2]:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        answer = json.loads(data.partition(b"\r\n\r\n")[2])
        token, uid = answer["idToken"], answer["localId"]

        sampler = Sampler(server.pid)
        sampler.start()
        time.sleep(0.2)
        print(f"{name:13s} at rest {rss_kb(server.pid) / 1024:5.1f} MB")
        ok = burst(name, port, sampler, lambda: fn(port, uid, token))
        sampler.running = False
        if server.poll() is not None:
            print("velk-backend stopped during the check")
            return None
        return ok
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


if __name__ == "__main__":
    sys.exit(main())
