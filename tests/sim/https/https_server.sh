#!/usr/bin/env bash
# Starts or stops the tests' local HTTPS server (https_server.py).
#   https_server.sh start FOLDER   certificates in FOLDER/certs, a fresh FOLDER/root
#                                  to serve, and the ports in FOLDER/root/ports
#   https_server.sh stop FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=$1
folder=$2
stop() {
  if [ -f "$folder/server.pid" ]; then
    kill "$(cat "$folder/server.pid")" 2>/dev/null || true
    rm -f "$folder/server.pid"
  fi
}
case "$action" in
  start)
    stop
    "$here/make_certs.sh" "$folder/certs"
    rm -rf "$folder/root"
    mkdir -p "$folder/root"
    # Detached, with no pipe of the caller held open.
    setsid python3 "$here/https_server.py" "$folder/root" "$folder/certs" </dev/null >"$folder/server.log" 2>&1 &
    echo $! > "$folder/server.pid"
    for _ in $(seq 200); do
      [ -s "$folder/root/ports" ] && exit 0
      sleep 0.05
    done
    echo "https_server: no ports after 10 s" >&2
    cat "$folder/server.log" >&2
    exit 1
    ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop FOLDER" >&2; exit 2 ;;
esac
