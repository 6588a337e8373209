#!/usr/bin/env bash
# PostgreSQL, several checkers-server instances and HAProxy on one machine.
#   run-local.sh [--instances N] [--listen ADDR:PORT] [--dir DIR] [--server PROGRAM] [--fresh]
# DIR (default ./checkers-run) keeps the database, each instance's data folder and the logs;
# --fresh starts from an empty database. Instances listen on 127.0.0.1:8081, 8082, ...
# Stops everything on Ctrl-C.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
instances=2
listen=127.0.0.1:8080
dir=./checkers-run
server=checkers-server
fresh=0
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --instances) instances=$2; shift 2 ;;
    --listen) listen=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --server) server=$2; shift 2 ;;
    --fresh) fresh=1; shift ;;
    --) shift; extra=("$@"); break ;;
    *) echo "usage: run-local.sh [--instances N] [--listen ADDR:PORT] [--dir DIR]" \
         "[--server PROGRAM] [--fresh] [-- SERVER OPTIONS]" >&2; exit 2 ;;
  esac
done
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
[ "$fresh" -eq 0 ] || rm -rf "$dir/postgres"

pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  "$here/postgres.sh" stop "$dir/postgres" || true
}
trap stop EXIT
trap 'exit 0' INT TERM

url=$("$here/postgres.sh" start "$dir/postgres" 5432)
echo "PostgreSQL: $url"

# Every instance must hash device ids with the same key: each data folder gets a copy (kept off
# the command line, where every user could read it).
if [ ! -f "$dir/device.key" ]; then
  (umask 077; od -An -tx1 -N32 /dev/urandom | tr -d ' \n' >"$dir/device.key"; echo >>"$dir/device.key")
fi

config="$dir/haproxy.cfg"
cp "$here/haproxy.cfg" "$config"
for i in $(seq 1 "$instances"); do
  port=$((8080 + i))
  mkdir -p "$dir/instance$i"
  chmod 700 "$dir/instance$i"
  (umask 077; cp "$dir/device.key" "$dir/instance$i/device.key")
  "$server" --listen "127.0.0.1:$port" --db "$url" --data-dir "$dir/instance$i" \
    "${extra[@]}" >"$dir/instance$i/server.log" 2>&1 &
  pids+=($!)
  echo "    server instance$i 127.0.0.1:$port" >>"$config"
done
CHECKERS_LISTEN=$listen haproxy -f "$config" -db >"$dir/haproxy.log" 2>&1 &
pids+=($!)
echo "HAProxy on $listen in front of $instances instances; logs in $dir (Ctrl-C stops)"
wait -n "${pids[@]}"
echo "a process ended; stopping" >&2
