#!/bin/sh
# Two headless game processes and one room server over a bad link: each
# game talks to the server through its own udp_relay (5% loss each way,
# 100 ms ± 40 ms delay, so packets overtake each other).
#   bad_link.sh GAME SERVER RELAY WORKDIR MODE
# The server and the relays take ports the system gives them and name them;
# the games start once all three have.
# MODE match: the seeded match is played to its end; both reports agree
#   move by move, as over a good link.
# MODE cut: once the board has seen a few throws, device b's relay cuts its
#   link for good. The server keeps b's seat 3 s (--seat-seconds 3) after
#   dropping b within 6 s; device a waits for b with a count-down, then shows
#   b's departure and returns to the main menu (exit 4, ending
#   "otherPlayerLeft"); device b tries to come back, then shows its lost
#   connection and returns to the main menu (exit 5, ending "connectionLost").
# MODE comeback: the same cut, restored after 10 s: b comes back to its seat
#   and both finish the match, agreeing move by move.
# MODE restart: b's game process is killed mid-match and started again with
#   the same data folder; its main menu's "Return to your match" takes it
#   back, and both finish the match, agreeing move by move.
set -u
game=$1 server=$2 relay=$3 work=$4 mode=$5
here=$(dirname "$0")
rm -rf "$work" && mkdir -p "$work" || exit 2
pids=""
trap 'for p in $pids; do kill "$p" 2>/dev/null; done' EXIT
. "$here/serve_rooms.sh"
seat_seconds=30
[ "$mode" = cut ] && seat_seconds=3
serve_rooms "$server" "$work/server.log" --seconds 170 --log-level info --seat-seconds "$seat_seconds" || exit 1
pids="$pids $server_pid"
"$relay" --listen 0 --server "127.0.0.1:$port" --seed 21 --seconds 170 >"$work/relay_a.log" 2>&1 &
relay_a=$!
"$relay" --listen 0 --server "127.0.0.1:$port" --seed 22 --seconds 170 >"$work/relay_b.log" 2>&1 &
relay_b=$!
pids="$pids $relay_a $relay_b"
# Each relay names its port once it listens, or says why it cannot.
tries=0
until grep -qs '^udp_relay: 127' "$work/relay_a.log" &&
  grep -qs '^udp_relay: 127' "$work/relay_b.log"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 50 ]; then
    cat "$work/server.log" "$work/relay_a.log" "$work/relay_b.log"
    echo "bad_link: a relay did not start"
    exit 1
  fi
  sleep 0.1
done
relay_port() { sed -n 's/^udp_relay: 127\.0\.0\.1:\([0-9]*\) .*/\1/p' "$work/relay_$1.log"; }
set -- --headless --autoplay --online --no-services --room "badlink"
# Mid-match modes read device a's debug lines to see how far the match has come.
a_level=info
[ "$mode" != match ] && a_level=debug
"$game" "$@" --log-level "$a_level" --server "127.0.0.1:$(relay_port a)" --seed 11 --data-dir "$work/a" --report "$work/a.json" \
  >"$work/a.log" 2>&1 &
a_pid=$!
"$game" "$@" --log-level info --server "127.0.0.1:$(relay_port b)" --seed 12 --data-dir "$work/b" --report "$work/b.json" \
  >"$work/b.log" 2>&1 &
b_pid=$!

cut_at="" restored_at=""
if [ "$mode" != match ]; then
  # Mid-match: once device a has moved a token five times.
  tries=0
  while [ "$(cat "$work/a.log" 2>/dev/null | grep -c ' moveCharNow$')" -lt 5 ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 1200 ] || ! kill -0 "$a_pid" 2>/dev/null; then
      cat "$work/a.log" "$work/b.log"
      echo "bad_link: the match never reached its fifth move"
      exit 1
    fi
    sleep 0.1
  done
  # The clock of the games' log lines (local time of day).
  cut_at=$(date +%H:%M:%S.%N)
  if [ "$mode" = restart ]; then
    kill -KILL "$b_pid"
    wait "$b_pid" 2>/dev/null
    echo "bad_link: b's game killed at $cut_at"
    mv "$work/b.log" "$work/b_killed.log"
    "$game" "$@" --return-to-match --log-level info --server "127.0.0.1:$(relay_port b)" --seed 13 \
      --data-dir "$work/b" --report "$work/b.json" >"$work/b.log" 2>&1 &
    b_pid=$!
  else
    kill -USR1 "$relay_b"
    echo "bad_link: b's link cut at $cut_at"
  fi
  if [ "$mode" = comeback ]; then
    # Waits while the link is cut are the point of this test.
    sleep 10
    kill -USR2 "$relay_b"
    restored_at=$(date +%H:%M:%S.%N)
    echo "bad_link: b's link restored at $restored_at"
  fi
fi

wait "$a_pid"
a_status=$?
wait "$b_pid"
b_status=$?
kill "$relay_a" "$relay_b" 2>/dev/null
wait "$relay_a" "$relay_b" 2>/dev/null
cat "$work/relay_a.log" "$work/relay_b.log"
grep -v ' D ' "$work/a.log" | tail -n 25
tail -n 25 "$work/b.log"
grep 'dropped\|disconnect' "$work/server.log"

python3 - "$mode" "$a_status" "$b_status" "$work" "$cut_at" "$restored_at" <<'PY'
import json, re, sys
mode, a_status, b_status, work, cut_at, restored_at = sys.argv[1:7]

def seconds_of_day(stamp):
    h, m, s = stamp.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)

a_status, b_status = int(a_status), int(b_status)
problems = []
try:
    a, b = (json.load(open(f"{work}/{n}.json")) for n in "ab")
except (OSError, ValueError) as e:
    print(f"bad_link: a report is missing or broken: {e}")
    sys.exit(1)
ga, gb = a["perGame"][0], b["perGame"][0]
if sorted((a["localSide"], b["localSide"])) != [1, 2]:
    problems.append(f"sides: {a['localSide']} / {b['localSide']}")
relays = open(f"{work}/relay_a.log").read() + open(f"{work}/relay_b.log").read()
dropped = sum(int(n) for n in re.findall(r"dropped (\d+)", relays))
reordered = sum(int(n) for n in re.findall(r"reordered (\d+)", relays))
if dropped == 0 or reordered == 0:
    problems.append(f"the link was not bad: {dropped} dropped, {reordered} reordered")
a_log = open(f"{work}/a.log").read()
if mode in ("match", "comeback", "restart"):
    if (a_status, b_status) != (0, 0):
        problems.append(f"exit statuses {a_status} / {b_status}, not 0 / 0")
    for key in ("values", "boxes1", "boxes2", "winner"):
        if ga[key] != gb[key]:
            problems.append(f"perGame[0].{key} differs: {ga[key]} / {gb[key]}")
    if a["winner"] != b["winner"] or a["winner"] not in (1, 2):
        problems.append(f"winner: {a['winner']} / {b['winner']}")
    if not (a["ending"] == b["ending"] == "finished"):
        problems.append(f"endings: {a['ending']} / {b['ending']}")
    summary = f"{len(ga['values'])} throws agree; side {a['winner']} won"
    if mode != "match":
        # A restarted program may come back before the server noticed that
        # the killed one had gone; a cut link is always noticed first.
        if (mode == "comeback" and "OnPlayerAway:" not in a_log) or "OnPlayerBack:" not in a_log:
            problems.append("device a never waited for b, or never saw b come back")
        b_log = open(f"{work}/b.log").read()
        if "back in room" not in b_log:
            problems.append("device b never came back to its seat")
    if mode == "comeback" and restored_at:
        # How long after the link came back the match moved on: the first
        # move device a made after it.
        restored = seconds_of_day(restored_at)
        moves = [seconds_of_day(t) for t in re.findall(r"^(\d\d:\d\d:\d\d\.\d+) D moveCharNow$", a_log, re.M)]
        after = [(t - restored) % 86400 for t in moves if (t - restored) % 86400 < 3600]
        if after:
            summary += f"; first move {min(after):.2f} s after the link came back"
            print(f"bad_link: first move after the restored link: {min(after):.3f} s")
        else:
            problems.append("no move after the link came back")
else:
    if (a_status, b_status) != (4, 5):
        problems.append(f"exit statuses {a_status} / {b_status}, not 4 (the other left) / 5 (connection lost)")
    if a.get("ending") != "otherPlayerLeft" or not a.get("backAtMainMenu"):
        problems.append(f"device a: ending {a.get('ending')}, back at the main menu {a.get('backAtMainMenu')}")
    if "OnPlayerAway:" not in a_log:
        problems.append("device a never showed that it waits for b to come back")
    if not a.get("shown", "").endswith(" Disconnected the game you won the game!!!") or not a.get("otherPlayer"):
        problems.append(f"device a showed {a.get('shown')!r} for {a.get('otherPlayer')!r}")
    if b.get("ending") != "connectionLost" or not b.get("backAtMainMenu"):
        problems.append(f"device b: ending {b.get('ending')}, back at the main menu {b.get('backAtMainMenu')}")
    if b.get("shown") != "Lost the connection to the game server":
        problems.append(f"device b showed {b.get('shown')!r}")
    if a["winner"] != 0 or b["winner"] != 0 or len(ga["values"]) < 5:
        problems.append(f"not cut mid-match: winners {a['winner']} / {b['winner']}, {len(ga['values'])} throws")
    # The values both saw before the cut agree.
    n = min(len(ga["values"]), len(gb["values"]))
    if ga["values"][:n] != gb["values"][:n]:
        problems.append(f"the throws before the cut differ: {ga['values']} / {gb['values']}")
    # The server's own measure: how long it had not heard from b.
    silent = [int(s) for s in re.findall(r"silent for (\d+) ms; dropped", open(f"{work}/server.log").read())]
    if len(silent) != 1 or silent[0] >= 6000:
        problems.append(f"the server's drop of b: silent {silent} ms (one drop, under 6000 ms wanted)")
    # Device a's own log line of the departure, against the time of the cut.
    left = re.search(r"^(\d\d:\d\d:\d\d\.\d+) I OnUserExit:", a_log, re.M)
    seen = (seconds_of_day(left.group(1)) - seconds_of_day(cut_at)) % 86400 if left else None
    if seen is None:
        problems.append("device a never logged the departure")
    elif seen >= 6.0 + 3:
        problems.append(f"device a heard of the departure {seen:.1f} s after the cut, not within 6 s and the seat's 3 s")
    summary = (f"cut after {len(ga['values'])} throws; server dropped b after {silent} ms of silence; "
               f"a saw it {seen:.1f} s after the cut" if seen is not None else "")
print("\n".join(problems) if problems else f"bad_link {mode}: {summary}; {dropped} dropped, {reordered} reordered")
sys.exit(1 if problems else 0)
PY
