#!/bin/sh
# Two headless game processes and one room server play a seeded match to
# the end; both reports must agree move by move: every die value, both
# tokens' boxes, the winner, and the two sides. With "idle" the second
# device never taps: every throw of its side must come from the server's
# turn clock (one second here), and the match must still end.
#   two_devices.sh GAME SERVER WORKDIR [ROOM] [idle]
# The server takes a port the system gives it and names it; the games start
# once it has.
set -u
game=$1 server=$2 work=$3 room=${4:-} mode=${5:-}
here=$(dirname "$0")
rm -rf "$work" && mkdir -p "$work" || exit 2
. "$here/serve_rooms.sh"
if [ "$mode" = idle ]; then
  serve_rooms "$server" "$work/server.log" --seconds 240 --log-level info --turn-seconds 1 || exit 1
  idle_flag=--never-tap
else
  serve_rooms "$server" "$work/server.log" --seconds 240 --log-level warn || exit 1
  idle_flag=
fi
trap 'kill "$server_pid" 2>/dev/null' EXIT
set -- --headless --autoplay --online --server "127.0.0.1:$port" --no-services
[ -n "$room" ] && set -- "$@" --room "$room"
"$game" "$@" --seed 11 --data-dir "$work/a" --report "$work/a.json" >"$work/a.log" 2>&1 &
a_pid=$!
"$game" "$@" $idle_flag --seed 12 --data-dir "$work/b" --report "$work/b.json" >"$work/b.log" 2>&1
b_status=$?
wait "$a_pid"
a_status=$?
cat "$work/a.log" "$work/b.log"
if [ "$a_status" -ne 0 ] || [ "$b_status" -ne 0 ]; then
  echo "two_devices: a game process failed ($a_status, $b_status)"
  exit 1
fi
python3 - "$work/a.json" "$work/b.json" "$mode" "$work/server.log" <<'PY'
import json, re, sys
a, b = (json.load(open(p)) for p in sys.argv[1:3])
mode, server_log = sys.argv[3], sys.argv[4]
ga, gb = a["perGame"][0], b["perGame"][0]
problems = []
for key in ("values", "boxes1", "boxes2", "winner"):
    if ga[key] != gb[key]:
        problems.append(f"perGame[0].{key} differs: {ga[key]} / {gb[key]}")
if a["winner"] != b["winner"] or a["winner"] not in (1, 2):
    problems.append(f"winner: {a['winner']} / {b['winner']}")
if sorted((a["localSide"], b["localSide"])) != [1, 2]:
    problems.append(f"sides: {a['localSide']} / {b['localSide']}")
if not ga["values"]:
    problems.append("no die value was thrown")
if mode == "idle":
    idle_side = b["localSide"]
    # Side 1 gives the values at even places, side 2 at odd ones.
    idle_throws = len(ga["values"][idle_side - 1::2])
    timed_out = len(re.findall(rf"side {idle_side} let its turn run past", open(server_log).read()))
    if timed_out < idle_throws:
        problems.append(f"side {idle_side} never taps, yet only {timed_out} of its {idle_throws} throws came from the clock")
print("\n".join(problems) if problems else f"two_devices: {len(ga['values'])} throws agree; side {a['winner']} won")
sys.exit(1 if problems else 0)
PY
