#!/usr/bin/env python3
"""How long an online match takes to move on after a dropped link comes back.

Two headless games play through their own lossy relays (tests/online's
udp_relay: 5% loss each way, 100 ms +- 40 ms) against one room server. Every
few moves device b's link is cut for CUT seconds (longer than the 4 s in which
the server and the game notice a silent peer), then restored; the figure is
the time from the restore to device a's first move after it (b has come back
to its kept seat, rebuilt the board, and the turn has gone on). Matches are
played one after another until COUNT cuts are measured; p50 and p99 are
printed.

  bench/comeback_run.py BUILD_DIR [--cuts COUNT] [--cut-seconds CUT]
"""
import argparse
import datetime
import os
import re
import signal
import subprocess
import sys
import tempfile
import time


def seconds_of_day(stamp):
    h, m, s = stamp.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)


def now_of_day():
    t = datetime.datetime.now()
    return t.hour * 3600 + t.minute * 60 + t.second + t.microsecond / 1e6


def wait_for_line(path, pattern, process, limit=15):
    end = time.time() + limit
    while time.time() < end:
        if os.path.exists(path):
            m = re.search(pattern, open(path).read(), re.M)
            if m:
                return m
        if process.poll() is not None:
            break
        time.sleep(0.05)
    raise RuntimeError(f"{path}: no line like {pattern!r}")


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--cuts", type=int, default=20)
    parser.add_argument("--cut-seconds", type=float, default=6)
    args = parser.parse_args()
    game = os.path.join(args.build, "snakes3d")
    server_program = os.path.join(args.build, "snakes3d-server")
    relay_program = os.path.join(args.build, "tests", "udp_relay")
    work = tempfile.mkdtemp(prefix="comeback_bench_")
    started = []

    def start(command, log):
        p = subprocess.Popen(command, stdout=open(log, "w"), stderr=subprocess.STDOUT)
        started.append(p)
        return p

    samples = []
    try:
        server_log = f"{work}/server.log"
        server = start([server_program, "--port", "0", "--bind", "127.0.0.1", "--data-dir", work,
                        "--log-level", "info"], server_log)
        port = wait_for_line(server_log, r"^snakes3d-server: loop 0 serves UDP port (\d+)$", server).group(1)
        match = 0
        while len(samples) < args.cuts:
            match += 1
            relays, ports = [], []
            for side in "ab":
                log = f"{work}/relay_{side}{match}.log"
                relays.append(start([relay_program, "--listen", "0", "--server", f"127.0.0.1:{port}",
                                     "--seed", str(20 + match * 2 + len(relays))], log))
                ports.append(wait_for_line(log, r"^udp_relay: 127\.0\.0\.1:(\d+) ", relays[-1]).group(1))
            games = []
            for side, relay_port, level in (("a", ports[0], "debug"), ("b", ports[1], "info")):
                games.append(start([game, "--headless", "--autoplay", "--online", "--no-services", "--room",
                                    f"bench{match}", "--log-level", level, "--server", f"127.0.0.1:{relay_port}",
                                    "--seed", str(100 + match * 2 + len(games)), "--data-dir", f"{work}/{side}{match}",
                                    "--report", f"{work}/{side}{match}.json"], f"{work}/{side}{match}.log"))
            a_log = f"{work}/a{match}.log"

            def moves():
                text = open(a_log).read() if os.path.exists(a_log) else ""
                return [seconds_of_day(t) for t in re.findall(r"^(\d\d:\d\d:\d\d\.\d+) D moveCharNow$", text, re.M)]

            seen = 0
            while len(samples) < args.cuts and games[0].poll() is None:
                # Two more moves since the last measure, then a cut.
                if len(moves()) < seen + 2:
                    time.sleep(0.05)
                    continue
                relays[1].send_signal(signal.SIGUSR1)
                time.sleep(args.cut_seconds)
                relays[1].send_signal(signal.SIGUSR2)
                restored = now_of_day()
                end = time.time() + 60
                after = []
                while not after and time.time() < end and games[0].poll() is None:
                    after = [t for t in moves() if 0 <= (t - restored) % 86400 < 3600]
                    time.sleep(0.02)
                if not after:
                    break
                samples.append(min((t - restored) % 86400 for t in after))
                print(f"cut {len(samples)}: first move {samples[-1]:.3f} s after the link came back", flush=True)
                seen = len(moves())
            for p in games + relays:
                if p.poll() is None:
                    p.terminate()
                p.wait()
    finally:
        for p in started:
            if p.poll() is None:
                p.terminate()
                p.wait()
    if not samples:
        print("comeback_run: no cut was measured")
        return 1
    print(f"comeback_run: {len(samples)} cuts of {args.cut_seconds:g} s over a lossy link; time from the restored "
          f"link to the first move after it: p50 {percentile(samples, 0.5):.3f} s, p99 {percentile(samples, 0.99):.3f} s, "
          f"max {max(samples):.3f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
