#!/bin/sh
# Two headless game processes and one room server play a seeded match to
# the end; both reports must agree move by move: every die value, both
# tokens' boxes, the winner, and the two sides. With "idle" the second
# device never taps: every throw of its side must come from the server's
# turn clock (one second here), and the match must still end. Each device
# saves its replay of the match, which must hold the reports' values, boxes
# and winner and play back offline to that same end.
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
"$game" "$@" --seed 11 --data-dir "$work/a" --report "$work/a.json" --save-replay "$work/a.replay" \
  >"$work/a.log" 2>&1 &
a_pid=$!
"$game" "$@" $idle_flag --seed 12 --data-dir "$work/b" --report "$work/b.json" --save-replay "$work/b.replay" \
  >"$work/b.log" 2>&1
b_status=$?
wait "$a_pid"
a_status=$?
cat "$work/a.log" "$work/b.log"
if [ "$a_status" -ne 0 ] || [ "$b_status" -ne 0 ]; then
  echo "two_devices: a game process failed ($a_status, $b_status)"
  exit 1
fi
for device in a b; do
  if ! "$game" --replay "$work/$device.replay" --headless --data-dir "$work/$device" >"$work/$device.replay.log" 2>&1; then
    cat "$work/$device.replay.log"
    echo "two_devices: device $device's replay of the match did not reach its end"
    exit 1
  fi
done
python3 - "$work/a.json" "$work/b.json" "$mode" "$work/server.log" "$work/a.replay" "$work/b.replay" <<'PY'
import json, re, sys
a, b = (json.load(open(p)) for p in sys.argv[1:3])
mode, server_log = sys.argv[3], sys.argv[4]
ga, gb = a["perGame"][0], b["perGame"][0]
problems = []
for report, path in ((a, sys.argv[5]), (b, sys.argv[6])):
    replay = json.load(open(path))
    game = report["perGame"][0]
    if replay["kind"] != "online" or replay["localSide"] != report["localSide"]:
        problems.append(f"{path}: kind {replay['kind']}, side {replay['localSide']} of side {report['localSide']}")
    for key in ("values", "boxes1", "boxes2", "winner"):
        if replay[key] != game[key]:
            problems.append(f"{path}: {key} differs from the report: {replay[key]} / {game[key]}")
for key in ("values", "boxes1", "boxes2", "winner"):
    if ga[key] != gb[key]:
        problems.append(f"perGame[0].{key} differs: {ga[key]} / {gb[key]}")
if a["winner"] != b["winner"] or a["winner"] not in (1, 2):
    problems.append(f"winner: {a['winner']} / {b['winner']}")
if sorted((a["localSide"], b["localSide"])) != [1, 2]:
    problems.append(f"sides: {a['localSide']} / {b['localSide']}")
if not ga["values"]:
    problems.append("no die value was thrown")
if not ga["boxes1"] or not ga["boxes2"]:
    problems.append(f"no box reported for a side: {ga['boxes1']} / {ga['boxes2']}")
if mode == "idle":
    idle_side = b["localSide"]
    # Side 1 gives the values at even places, side 2 at odd ones.
    idle_throws = len(ga["values"][idle_side - 1::2])
    timed_out = len(re.findall(rf"side {idle_side} let its turn run past", open(server_log).read()))
    if timed_out < idle_throws:
        problems.append(f"side {idle_side} never taps, yet only {timed_out} of its {idle_throws} throws came from the clock")
print("\n".join(problems) if problems else
      f"two_devices: {len(ga['values'])} throws agree, in both replays too; side {a['winner']} won")
sys.exit(1 if problems else 0)
PY
