#!/usr/bin/env bash
# Load run for the room server, on loopback only and bounded in time:
#   bench/room_run.sh BUILD_DIR [CLIENTS...]
# For each client count: the server (LOOPS=N loops in one process, or
# SERVERS=N processes sharing one Redis; REDIS=1 puts even one server on
# Redis), each loop or server pinned to a core of its own from SERVER_CORES
# (default 1-4); load processes on LOAD_CORES (default 8-13), clients
# joining in pairs, one call to all per second each (RATE=10 for ten). The
# load processes sleep in epoll (SPIN=1 makes them spin, which spares the
# server its wake-ups and flatters it). Each load process measures a
# window of SECONDS_MEASURED (30) starting WARMUP (10) seconds after its
# last join, with 2 s for replies in flight; a call whose own copy never
# came back is counted lost. The server's CPU share and its own counters
# (messages relayed, refusals, from its metrics endpoint) are taken over
# the same window.
#
# Every port is one the system gives unless asked for: the servers listen
# on free UDP ports (PORT=P asks for P and up) and serve their metrics on
# free TCP ports (METRICS_PORT=M for M and up), each printed once bound;
# Redis gets a free TCP port below the ephemeral range (REDIS_PORT to
# choose). The load average is printed before and after each run: on a
# shared machine it says whether the figures can be trusted.
#
# MODE=joins measures matchmaking instead: all clients connect, then ask
# for a random room at once; it prints the joins per second.
set -euo pipefail
build=${1:?usage: room_run.sh BUILD_DIR [CLIENTS...]}
shift
counts=("${@:-1000}")
read -r -a server_cores <<<"$(echo "${SERVER_CORES:-1-4}" | awk -F- '{for (i = $1; i <= ($2 == "" ? $1 : $2); i++) printf "%d ", i}')"
load_cores=${LOAD_CORES:-8-13}
rate=${RATE:-1}
seconds=${SECONDS_MEASURED:-30}
warmup=${WARMUP:-10}
port=${PORT:-0}
per_process=${PER_PROCESS:-2500}
mode=${MODE:-calls}
loops=${LOOPS:-1}
servers=${SERVERS:-1}
tmp=$(mktemp -d -t s3d-room-run-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Redis cannot be asked for any free port and print it, so a port is tried
# and another one when it is taken (Redis then stops at once).
start_redis() {
  for _ in $(seq 20); do
    local p=${REDIS_PORT:-$(( 20000 + RANDOM % 12000 ))}
    redis-server --port "$p" --bind 127.0.0.1 --dir "$tmp" --save "" --appendonly no --daemonize no \
      --loglevel warning >"$tmp/redis.log" 2>&1 &
    local pid=$!
    for _ in $(seq 200); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      if redis-cli -p "$p" ping 2>/dev/null | grep -q PONG; then
        pids+=("$pid")
        redis_port=$p
        return 0
      fi
      sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -n "${REDIS_PORT:-}" ] && break
  done
  echo "redis-server did not start:" >&2
  cat "$tmp/redis.log" >&2
  return 1
}
# Times the servers' threads were taken off their cores for other work: on
# a shared machine, what their latency tail may owe to others.
preempted() {
  cat $(for pid in "$@"; do echo /proc/"$pid"/task/*/status; done) 2>/dev/null |
    awk '/^nonvoluntary_ctxt_switches/ {n += $2} END {print n + 0}'
}
# Waits until the server has printed the ports it serves (or stopped).
server_ports() {
  local pid=$1 out=$2
  for _ in $(seq 400); do
    if grep -q "serves UDP port" "$out" 2>/dev/null && grep -q "metrics on TCP port" "$out" 2>/dev/null &&
       [ "$(grep -c "serves UDP port" "$out")" -ge "$loops" ]; then
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

redis_args=()
if (( servers > 1 )) || [ "${REDIS:-0}" = 1 ]; then
  start_redis
  redis_args=(--redis "redis://127.0.0.1:$redis_port")
fi

for n in "${counts[@]}"; do
  ports=$(( loops * servers ))
  procs=$(( (n + per_process - 1) / per_process ))
  per_loop=$(( (n + ports - 1) / ports + 1000 ))
  (( per_loop < 20000 )) && per_loop=20000
  server_pids=()
  metrics_ports=()
  for ((s = 0; s < servers; s++)); do
    if (( servers > 1 )); then cores=${server_cores[$s]}; else cores=$(IFS=,; echo "${server_cores[*]:0:$loops}"); fi
    sport=0
    (( port > 0 )) && sport=$(( port + s * loops ))
    mport=0
    [ -n "${METRICS_PORT:-}" ] && mport=$(( METRICS_PORT + s ))
    mkdir -p "$tmp/data.$s"
    taskset -c "$cores" "$build/snakes3d-server" --port "$sport" --loops "$loops" --log-level warn \
      --max-clients "$per_loop" --peers-per-host "${PEERS_PER_HOST:-40}" --max-peers-per-address 4095 \
      --metrics "$mport" --bind 127.0.0.1 --data-dir "$tmp/data.$s" "${redis_args[@]}" >"$tmp/server.$s" 2>&1 &
    server_pids+=($!)
    pids+=($!)
  done
  udp_ports=()
  for ((s = 0; s < servers; s++)); do
    server_ports "${server_pids[$s]}" "$tmp/server.$s" ||
      { echo "server $s did not start:" >&2; cat "$tmp/server.$s" >&2; exit 1; }
    udp_ports+=($(sed -n 's/^snakes3d-server: loop [0-9]* serves UDP port \([0-9]*\)$/\1/p' "$tmp/server.$s"))
    metrics_ports+=("$(sed -n 's/^snakes3d-server: metrics on TCP port \([0-9]*\)$/\1/p' "$tmp/server.$s")")
  done
  port_list=$(IFS=,; echo "${udp_ports[*]}")
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  preempted_before=$(preempted "${server_pids[@]}")
  base_rss=0
  for pid in "${server_pids[@]}"; do base_rss=$(( base_rss + $(awk '/VmRSS/ {print $2}' /proc/$pid/status) )); done
  # Server CPU and counters, sampled twice a second with the wall clock.
  (
    while true; do
      ticks=0
      for pid in "${server_pids[@]}"; do ticks=$(( ticks + $(awk '{print $14 + $15}' /proc/$pid/stat 2>/dev/null || echo 0) )); done
      relayed=0; refused=0; dropped=0
      for mp in "${metrics_ports[@]}"; do
        read -r a b c < <(curl -s "http://127.0.0.1:$mp/metrics" | awk '/^snakes3d_messages_relayed_total/ {r += $2}
          /^snakes3d_refusals_total/ {f += $2} /^snakes3d_datagrams_dropped_total/ {d += $2}
          END {printf "%d %d %d\n", r, f, d}')
        relayed=$(( relayed + a )); refused=$(( refused + b )); dropped=$(( dropped + c ))
      done
      echo "$(date +%s%3N) $ticks $relayed $refused $dropped"
      sleep 0.5
    done
  ) >"$tmp/samples" 2>/dev/null &
  sampler=$!
  load_pids=()
  outs=()
  for ((p = 0; p < procs; p++)); do
    count=$(( n / procs / 2 * 2 ))
    out=$tmp/load.$p
    outs+=("$out")
    extra=()
    [ "$mode" = joins ] && extra=(--random-joins 1)
    taskset -c "$load_cores" timeout 300 "$build/bench/bench_room_load" --ports "$port_list" --clients "$count" --first $(( p * count )) --rate "$rate" --seconds "$seconds" \
      --warmup "$warmup" --join-per-second "${JOIN_RATE:-2000}" --spin "${SPIN:-0}" "${extra[@]}" >"$out" 2>&1 &
    load_pids+=($!)
  done
  for pid in "${load_pids[@]}"; do wait "$pid" || true; done
  preempted_after=$(preempted "${server_pids[@]}")
  rss=0
  for pid in "${server_pids[@]}"; do rss=$(( rss + $(awk '/VmRSS/ {print $2}' /proc/$pid/status) )); done
  kill "$sampler" 2>/dev/null || true
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  load_after=$(cut -d' ' -f1-3 /proc/loadavg)
  echo "== $n clients, $rate call(s)/s each, $servers server(s) of $loops loop(s)${redis_args:+ on Redis}, $procs load process(es), mode $mode"
  echo "cores: servers ${SERVER_CORES:-1-4}, load $load_cores; load average before: $load_before, after: $load_after ($(nproc) cores)"
  echo "server: its threads were preempted $(( preempted_after - preempted_before )) times during the run"
  cat "${outs[@]}"
  if [ "$mode" = joins ]; then
    awk '{for (i = 1; i < NF; i++) v[$i] = $(i + 1); j += v["joined"]; if (v["seconds"] > s) s = v["seconds"]}
         END {printf "total: joined %d in %.3f s: %.0f joins/s\n", j, s, (s > 0 ? j / s : 0)}' "${outs[@]}"
  else
    # The window every process measured in: the latest start, the earliest end.
    read -r ws we < <(awk '{for (i = 1; i < NF; i++) if ($i == "window_ms") {print $(i + 1), $(i + 2)}}' "${outs[@]}" |
                      awk 'NR == 1 || $1 > s {s = $1} NR == 1 || $2 < e {e = $2} END {print s, e}')
    hz=$(getconf CLK_TCK)
    awk -v ws="$ws" -v we="$we" -v hz="$hz" '$1 >= ws && !a {t0 = $1; c0 = $2; r0 = $3; f0 = $4; x0 = $5; a = 1}
         $1 <= we {t1 = $1; c1 = $2; r1 = $3; f1 = $4; x1 = $5}
         END {d = (t1 - t0) / 1000; if (d <= 0) d = 1;
              printf "server: cpu %.1f%% of one core over %.1f s; its counters: relayed/s %.0f, refusals %d, datagrams dropped %d\n",
                     100 * (c1 - c0) / hz / d, d, (r1 - r0) / d, f1 - f0, x1 - x0}' "$tmp/samples"
    awk '{for (i = 1; i < NF; i++) v[$i] = $(i + 1);
          c += v["clients"]; r += v["in_room"]; f += v["failed_joins"] + v["never_joined"]; s += v["sent/s"];
          x += v["received/s"]; l += v["lost"]; if (v["p50_ms"] > p50) p50 = v["p50_ms"]; if (v["p99_ms"] > p99) p99 = v["p99_ms"];
          if (v["max_ms"] > mx) mx = v["max_ms"]; if (v["load_cpu_pct"] > lc) lc = v["load_cpu_pct"];
          if (v["turn_p99_ms"] > tp) tp = v["turn_p99_ms"]}
         END {printf "total: clients %d in_room %d failed %d lost %d calls_sent/s %.0f received/s %.0f p50_ms %.3f p99_ms %.3f max_ms %.3f\n",
              c, r, f, l, s, x, p50, p99, mx;
              printf "load: busiest process %.1f%% of a core, its loop turn p99 %.3f ms\n", lc, tp}' "${outs[@]}"
    per_client=$(awk -v r="$rss" -v b="$base_rss" -v n="$n" 'BEGIN {printf "%.1f", (r - b) / n}')
    echo "server: rss ${rss} kB (${per_client} kB per client)"
  fi
  cat "$tmp"/server.* | grep -v "serves UDP port\|metrics on TCP" | sed -E 's/[0-9]+/N/g' | sort | uniq -c | sort -rn | head -5 || true
  (( port > 0 )) && port=$(( port + ports ))
  metrics_ports=()
done
