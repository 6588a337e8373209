#!/usr/bin/env bash
# Score submissions and leaderboard reads of checkers-server on 2 cores with 100,000 players in
# the score table: seeds a database, times the page reads inside the server's index, then runs
# checkers-server pinned to two cores and drives it from other cores: once with a few clients
# at full speed, once with many offering a fixed rate.
#
#   bash bench/server/run-progress.sh            (after building into build/)
#   BUILD_DIR=build-release CLIENTS=64 RATE=8000 DB_DIR=/dev/shm bash bench/server/run-progress.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${BUILD_DIR:-build}
server_cpus=${SERVER_CPUS:-0,1}
load_cpus=${LOAD_CPUS:-2-7}
port=${SERVER_PORT:-18490}
players=${PLAYERS:-100000}
clients=${CLIENTS:-32}
rate=${RATE:-5000}
rate_clients=${RATE_CLIENTS:-256}
bench=$build/bench/server/progress-bench
server_bin=$build/server/checkers-server
. bench/server/require-built.sh
require_built "$build" "$bench" "$server_bin"

work=$(mktemp -d "${DB_DIR:-${TMPDIR:-/tmp}}/progress-bench.XXXXXX")
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One run on a freshly seeded table: the page reads inside the index (first run only), then
# the server pinned to two cores, driven from other cores with the load's options.
run() {
  rm -f "$work"/progress.db*
  taskset -c "$server_cpus" "$bench" seed --db "$work/progress.db" --players "$players" |
    { if [ "$1" = first ]; then cat; else grep seeded; fi; }
  shift
  taskset -c "$server_cpus" "$server_bin" --listen 127.0.0.1:$port --db "$work/progress.db" \
    --threads 2 --rate-limit 0 --account-rate 0 --log-level warning &
  server_pid=$!
  for _ in $(seq 100); do curl -sf http://127.0.0.1:$port/health >/dev/null && break; sleep 0.1; done
  taskset -c "$load_cpus" "$bench" load --db "$work/progress.db" --url http://127.0.0.1:$port \
    --players "${BENCH_PLAYERS:-2000}" --rounds "${ROUNDS:-10}" "$@"
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

echo "== $clients clients at full speed"
run first --clients "$clients"
# Many players each submitting now and then: the target is this rate with p99 under 50 ms.
echo "== $rate_clients clients offering $rate submissions/s"
run again --clients "$rate_clients" --rate "$rate"
