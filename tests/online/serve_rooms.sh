# Sourced by the online scripts: starts a room server on a port the system
# gives it, waits until the server has named the port it bound (it listens
# from then on), and sets server_pid and port. Returns non-zero, after
# showing the server's log, when it does not start within ten seconds.
#   serve_rooms SERVER LOG [SERVER OPTIONS...]
serve_rooms() {
  _program=$1 _log=$2
  shift 2
  # The server keeps its records beside its log, not in the home folder.
  "$_program" --port 0 --bind 127.0.0.1 --data-dir "$(dirname "$_log")" "$@" >"$_log" 2>&1 &
  server_pid=$!
  _tries=0
  port=""
  while [ -z "$port" ]; do
    port=$(sed -n 's/^snakes3d-server: loop 0 serves UDP port \([0-9]*\)$/\1/p' "$_log" | head -n 1)
    [ -n "$port" ] && break
    _tries=$((_tries + 1))
    if [ "$_tries" -gt 200 ] || ! kill -0 "$server_pid" 2>/dev/null; then
      cat "$_log"
      echo "serve_rooms: the room server did not start"
      return 1
    fi
    sleep 0.05
  done
  return 0
}
