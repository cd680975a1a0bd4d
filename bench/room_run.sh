#!/usr/bin/env bash
# Load run for the room server, on loopback only and bounded in time:
#   bench/room_run.sh BUILD_DIR [CLIENTS...]
# For each client count: the server pinned to one core (taskset), one loop
# (LOOPS=N spreads the clients over N ports and threads, all on that core);
# load processes on the other cores, clients joining in pairs, one call to
# all per second each (RATE=10 for ten). Prints the load clients' figures
# (with each load process's own CPU share and the p99 of one turn of its
# loop), the server's CPU share over the measured window and its memory per
# client. JOIN_RATE sets the pairs-joining pace per load process (clients
# per second); PEERS_PER_HOST the server's --peers-per-host. The load
# processes spin (SPIN=1, the default): on loopback a send runs the
# receiver's side in the sender's context, and waking a sleeping process on
# this virtual machine adds a few tenths of a millisecond on both sides;
# SPIN=0 lets them sleep in epoll (their CPU share is then their real cost).
# Spinning, keep the processes (CLIENTS / PER_PROCESS) within LOAD_CORES.
set -euo pipefail
build=${1:?usage: room_run.sh BUILD_DIR [CLIENTS...]}
shift
counts=("${@:-1000}")
server_core=${SERVER_CORE:-1}
load_cores=${LOAD_CORES:-2-6}
rate=${RATE:-1}
seconds=${SECONDS_MEASURED:-20}
warmup=${WARMUP:-8}
port=${PORT:-47400}
per_process=${PER_PROCESS:-2500}

for n in "${counts[@]}"; do
  loops=${LOOPS:-1}
  procs=$(( (n + per_process - 1) / per_process ))
  per_loop=$(( (n + loops - 1) / loops ))
  (( per_loop < 20000 )) && per_loop=20000
  taskset -c "$server_core" "$build/snakes3d-server" --port "$port" --loops "$loops" --log-level warn \
    --max-clients "$per_loop" --peers-per-host "${PEERS_PER_HOST:-40}" \
    --seconds $(( warmup + seconds + 15 )) >/tmp/room_run_server.$$ 2>&1 &
  server=$!
  sleep 0.5
  base_rss=$(awk '/VmRSS/ {print $2}' /proc/$server/status)
  pids=()
  outs=()
  for ((p = 0; p < procs; p++)); do
    count=$(( n / procs / 2 * 2 ))
    out=/tmp/room_run_load.$$.$p
    outs+=("$out")
    taskset -c "$load_cores" timeout $(( warmup + seconds + 30 )) "$build/bench/bench_room_load" --port "$port" \
      --loops "$loops" --clients "$count" --first $(( p * count )) --rate "$rate" --seconds "$seconds" \
      --warmup "$warmup" --join-per-second "${JOIN_RATE:-2000}" --spin "${SPIN:-1}" >"$out" 2>&1 &
    pids+=($!)
  done
  sleep "$warmup"
  t0=$(awk '{print $14 + $15}' /proc/$server/stat)
  sleep "$seconds"
  t1=$(awk '{print $14 + $15}' /proc/$server/stat)
  rss=$(awk '/VmRSS/ {print $2}' /proc/$server/status)
  for pid in "${pids[@]}"; do wait "$pid" || true; done
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  hz=$(getconf CLK_TCK)
  cpu=$(awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$seconds" 'BEGIN {printf "%.1f", 100 * (b - a) / hz / s}')
  per_client=$(awk -v r="$rss" -v b="$base_rss" -v n="$n" 'BEGIN {printf "%.1f", (r - b) / n}')
  echo "== $n clients, $rate call(s)/s each, $loops loop(s) on core $server_core, $procs load process(es)"
  cat "${outs[@]}"
  # Merge the processes: sums, and the worst of the percentiles.
  awk '{for (i = 1; i < NF; i++) v[$i] = $(i + 1);
        c += v["clients"]; r += v["in_room"]; f += v["failed_joins"] + v["never_joined"]; s += v["sent/s"];
        x += v["received/s"]; if (v["p50_ms"] > p50) p50 = v["p50_ms"]; if (v["p99_ms"] > p99) p99 = v["p99_ms"];
        if (v["max_ms"] > mx) mx = v["max_ms"]; if (v["load_cpu_pct"] > lc) lc = v["load_cpu_pct"];
        if (v["turn_p99_ms"] > tp) tp = v["turn_p99_ms"]}
       END {printf "total: clients %d in_room %d failed %d calls_sent/s %.0f relayed/s %.0f p50_ms %.3f p99_ms %.3f max_ms %.3f\n",
            c, r, f, s, x, p50, p99, mx;
            printf "load: busiest process %.1f%% of a core, its loop turn p99 %.3f ms\n", lc, tp}' "${outs[@]}"
  echo "server: cpu ${cpu}% of one core, rss ${rss} kB (${per_client} kB per client)"
  # The server's own warnings, most frequent first (a run should have none).
  grep "^snakes3d-server: loop" /tmp/room_run_server.$$ || true
  sed -E 's/[0-9]+/N/g' /tmp/room_run_server.$$ | grep -v '^snakes3d-server: loop' | sort | uniq -c | sort -rn | head -5 || true
  rm -f "${outs[@]}" /tmp/room_run_server.$$
  port=$(( port + loops ))
done
