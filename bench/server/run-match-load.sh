#!/usr/bin/env bash
# Load test of online matches on 2 cores: simulated pairs of players log in, meet through
# matchmaking tickets, prepare, poll the shared data at the game's rates (3.6 s while running)
# and play a legal turn a few seconds after each other. Prints the matches running at once,
# p50/p99 of MatchAction and GetSharedGroupData, and the server's CPU per match.
#
#   bash bench/server/run-match-load.sh                     (after building into build/)
#   MATCHES=10000 RAMP=100 DURATION=40 PLAYERS_PER_CONNECTION=2 bash bench/server/run-match-load.sh
#
# Twice as many players as matches each hold a connection; where the process may open fewer
# descriptors than that (see `ulimit -n`), PLAYERS_PER_CONNECTION lets players share one.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${BUILD_DIR:-build}
matches=${MATCHES:-1000}
ramp=${RAMP:-30}
duration=${DURATION:-30}
think=${THINK:-3}
sharing=${PLAYERS_PER_CONNECTION:-1}
server_cpus=${SERVER_CPUS:-0,1}
load_cpus=${LOAD_CPUS:-2-7}
server_port=${SERVER_PORT:-18482}
server_bin=$build/server/checkers-server
loadgen_bin=$build/tools/loadgen/checkers-loadgen
. bench/server/require-built.sh
require_built "$build" "$server_bin" "$loadgen_bin"

work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

taskset -c "$server_cpus" "$server_bin" --listen 127.0.0.1:$server_port --db "$work/load.db" \
  --threads 2 --account-rate 0 --log-level warning &
server_pid=$!
sleep 0.5

cpu_ticks() { awk '{print $14 + $15}' "/proc/$server_pid/stat"; }
(
  sleep "$ramp"
  before=$(cpu_ticks)
  sleep "$duration"
  after=$(cpu_ticks)
  hz=$(getconf CLK_TCK)
  awk -v t=$((after - before)) -v hz="$hz" -v d="$duration" -v m="$matches" 'BEGIN {
    cores = t / hz / d
    printf "server CPU %.2f cores = %.1f us of CPU per match per second\n", cores, cores / m * 1e6
  }'
) >"$work/cpu.txt" &
cpu_pid=$!

taskset -c "$load_cpus" "$loadgen_bin" --url http://127.0.0.1:$server_port --matches "$matches" \
  --ramp "$ramp" --duration "$duration" --think "$think" --players-per-connection "$sharing" \
  --threads 4
wait "$cpu_pid"
cat "$work/cpu.txt"
