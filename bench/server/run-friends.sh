#!/usr/bin/env bash
# Friend list refreshes of checkers-server on 2 cores: 10,000 players with 50 friends each, every
# refresh the game's GetFriendsList of the next player (names, relation tags, presence, and the
# caller's heartbeat). Prints refreshes per second and p50/p99, closed loop first (the ceiling),
# then at the offered rate (default 5000/s), where the latency counts from the planned send.
#
#   bash bench/server/run-friends.sh                       (after building into build/)
#   RATE=6000 CONNECTIONS=200 DURATION=20 bash bench/server/run-friends.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${BUILD_DIR:-build}
players=${PLAYERS:-10000}
friends=${FRIENDS_EACH:-50}
rate=${RATE:-5000}
connections=${CONNECTIONS:-100}
duration=${DURATION:-10}
server_cpus=${SERVER_CPUS:-0,1}
load_cpus=${LOAD_CPUS:-2-5}
port=${SERVER_PORT:-18494}
server_bin=$build/server/checkers-server
loadgen_bin=$build/tools/loadgen/checkers-loadgen
. bench/server/require-built.sh
require_built "$build" "$server_bin" "$loadgen_bin"

work=$(mktemp -d "${DB_DIR:-${TMPDIR:-/tmp}}/friends-bench.XXXXXX")
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$loadgen_bin" --seed-friends "$work/friends.db" --tickets "$work/tickets.txt" \
  --players "$players" --friends-each "$friends"
taskset -c "$server_cpus" "$server_bin" --listen 127.0.0.1:$port --db "$work/friends.db" \
  --threads 2 --rate-limit 0 --log-level warning &
server_pid=$!
for _ in $(seq 100); do curl -sf http://127.0.0.1:$port/health >/dev/null && break; sleep 0.1; done

load() {
  taskset -c "$load_cpus" "$loadgen_bin" --url http://127.0.0.1:$port --friend-lists \
    "$work/tickets.txt" --connections "$connections" --threads 4 --warmup 2 \
    --duration "$duration" "$@"
}
echo "== closed loop, $connections connections"
load
echo "== offered $rate/s"
load --rate "$rate"
