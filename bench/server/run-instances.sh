#!/usr/bin/env bash
# Throughput of 1, 2, 3 and 4 checkers-server instances on one PostgreSQL, each instance on 2
# cores of its own and PostgreSQL on its own cores. Each instance gets a load generator of its
# own (no balancer in the way), with the clients split among them; the figures are summed.
#   reads:  the player's entity object, authenticated (a session look-up and the read)
#   writes: a node of the player's match history replaced, each client a node of its own as
#           distinct players would (a transaction, a sync, a NOTIFY)
# With each run: the CPU time per request of the instances and of PostgreSQL, how busy their
# cores were, and the statements (round trips) PostgreSQL ran per request.
# Prints requests/s per run and the growth over one instance. ROUNDS repeats the whole series,
# alternating the order, as the machine may be shared.
#
#   bash bench/server/run-instances.sh           (after building into build/)
#   BUILD_DIR=build-release DURATION=10 ROUNDS=2 PG_CPUS=8-11 LOAD_CPUS=12-14 bash bench/server/run-instances.sh
#   INSTANCES="1 2" INSTANCE_CPUS="5,6 7,8" PG_CPUS=9-11 LOAD_CPUS=12-13 bash bench/server/run-instances.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${BUILD_DIR:-build}
duration=${DURATION:-8}
rounds=${ROUNDS:-1}
kinds=${KINDS:-reads writes}
connections=${CONNECTIONS:-400}
pg_cpus=${PG_CPUS:-8-11}
load_cpus=${LOAD_CPUS:-12-14}
instance_cpus=(${INSTANCE_CPUS:-0,1 2,3 4,5 6,7})
counts=${INSTANCES:-1 2 3 4}
base_port=${BASE_PORT:-18580}
server_bin=$build/server/checkers-server
loadgen_bin=$build/tools/loadgen/checkers-loadgen
. bench/server/require-built.sh
require_built "$build" "$server_bin" "$loadgen_bin"

work=$(mktemp -d)
chmod 755 "$work"  # the cluster may run as the user postgres
pids=()
stop_instances() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
cleanup() {
  stop_instances
  deploy/postgres.sh stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Settings as a deployment on this machine would make them (docs/operations.md); durability
# stays on. pg_stat_statements counts what each request sends.
settings="-c shared_buffers=512MB -c max_wal_size=4GB -c checkpoint_timeout=30min"
counting=false
if compgen -G "/usr/lib/postgresql/*/lib/pg_stat_statements.so" >/dev/null; then
  settings+=" -c shared_preload_libraries=pg_stat_statements -c pg_stat_statements.track=all"
  counting=true
fi
url=$(PGOPTIONS_EXTRA="$settings ${PGOPTIONS_EXTRA:-}" taskset -c "$pg_cpus" \
  deploy/postgres.sh start "$work/pg" 5432)
$counting && psql -qAtX "$url" -c "CREATE EXTENSION IF NOT EXISTS pg_stat_statements" >/dev/null
echo "PostgreSQL on cores $pg_cpus; load generators on $load_cpus; load average: $(cut -d' ' -f1-3 /proc/loadavg)"

start_instances() {
  for i in $(seq 0 $(($1 - 1))); do
    mkdir -p "$work/i$i"
    taskset -c "${instance_cpus[$i]}" "$server_bin" --listen 127.0.0.1:$((base_port + i)) \
      --db "$url" --data-dir "$work/i$i" --device-key "$(printf '%064d' 0)" \
      --threads 2 --rate-limit 0 --account-rate 0 --log-level warning &
    pids+=($!)
  done
  for i in $(seq 0 $(($1 - 1))); do
    for _ in $(seq 100); do
      curl -sf http://127.0.0.1:$((base_port + i))/health >/dev/null && break
      sleep 0.1
    done
  done
}

json='Content-Type: application/json'
start_instances 1
login=$(curl -sf -X POST http://127.0.0.1:$base_port/Client/LoginWithAndroidDeviceID -H "$json" \
  -d '{"AndroidDeviceId":"instances-load-device","CreateAccount":true}')
ticket=$(sed -n 's/.*"SessionTicket":"\([0-9a-f]*\)".*/\1/p' <<<"$login")
entity=$(sed -n 's/.*"Entity":{"Id":"\([0-9A-F]*\)".*/\1/p' <<<"$login")
player=$(sed -n 's/.*"PlayFabId":"\([0-9A-F]*\)".*/\1/p' <<<"$login")
[ -n "$ticket" ] && [ -n "$entity" ] && [ -n "$player" ] || { echo "login failed: $login"; exit 1; }
key="{\"Id\":\"$entity\",\"Type\":\"title_player_account\"}"
curl -sf -X POST http://127.0.0.1:$base_port/Object/SetObjects -H "$json" -H "X-Authorization: $ticket" \
  -d "{\"Entity\":$key,\"Objects\":[{\"ObjectName\":\"GeneralPlayFabStorage\",\"DataObject\":{\"Achievements\":{\"FirstWin\":1,\"Win10\":4},\"CurrentGameTurns\":17,\"WinStreak\":2}}]}" >/dev/null
stop_instances

# The cores of a list such as "0,1" or "8-11", one a line.
cores() {
  local part
  for part in ${1//,/ }; do
    if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
  done
}
# Busy and total clock ticks of those cores so far (whoever used them).
core_ticks() {
  local list
  list=$(cores "$1" | sed 's/^/cpu/' | paste -sd'|')
  awk -v re="^($list)\$" '$1 ~ re { for (i = 2; i <= NF; i++) t += $i; idle += $5 + $6 }
    END { print t - idle, t }' /proc/stat
}
busy_percent() {  # before-busy before-total after-busy after-total
  awk -v a="$1" -v b="$2" -v c="$3" -v d="$4" 'BEGIN { printf "%.0f", (d > b ? 100 * (c - a) / (d - b) : 0) }'
}

# CPU seconds (in clock ticks) the processes used so far.
ticks() {
  local sum=0 pid
  for pid in "$@"; do
    [ -r "/proc/$pid/stat" ] || continue
    sum=$((sum + $(awk '{ print $14 + $15 }' "/proc/$pid/stat")))
  done
  echo "$sum"
}
postgres_pids() {
  local main
  main=$(head -1 "$work/pg/data/postmaster.pid")
  echo "$main" $(ps --ppid "$main" -o pid=)
}

# The statements PostgreSQL ran since the reset, the most frequent first, for the report.
statements() {
  $counting || return 0
  psql -qAtX "$url" -F' ' -c "SELECT calls, left(regexp_replace(query, '\s+', ' ', 'g'), 60)
    FROM pg_stat_statements WHERE query NOT LIKE '%pg_stat_statements%' ORDER BY calls DESC LIMIT 6"
}

# One run: n instances, the clients split among them; prints the summed requests/s and the CPU
# time per request of the instances and of PostgreSQL, which stay meaningful on a busy machine.
run() {
  local n=$1 kind=$2
  start_instances "$n"
  local outs=() pg_before server_before
  pg_before=$(ticks $(postgres_pids))
  server_before=$(ticks "${pids[@]}")
  local server_list
  server_list=$(IFS=,; echo "${instance_cpus[*]:0:$n}")
  read -r sb0 st0 < <(core_ticks "$server_list")
  read -r pb0 pt0 < <(core_ticks "$pg_cpus")
  read -r lb0 lt0 < <(core_ticks "$load_cpus")
  $counting && psql -qAtX "$url" -c "SELECT pg_stat_statements_reset()" >/dev/null
  for i in $(seq 0 $((n - 1))); do
    local base=http://127.0.0.1:$((base_port + i))
    local args=(--connections $((connections / n)) --duration "$duration" --warmup 1 --threads 1
      --header "$json" --header "X-Authorization: $ticket")
    if [ "$kind" = reads ]; then
      args+=(--url "$base/Object/GetObjects" --method POST --body "{\"Entity\":$key}")
    else
      args+=(--url "$base/db/all_matches/$player/load$i-{c}.json" --method PUT --body '{"turns":17}')
    fi
    taskset -c "$load_cpus" "$loadgen_bin" "${args[@]}" >"$work/out$i" 2>&1 &
    outs+=($!)
  done
  for pid in "${outs[@]}"; do wait "$pid"; done
  local pg_used server_used
  pg_used=$(($(ticks $(postgres_pids)) - pg_before))
  server_used=$(($(ticks "${pids[@]}") - server_before))
  read -r sb1 st1 < <(core_ticks "$server_list")
  read -r pb1 pt1 < <(core_ticks "$pg_cpus")
  read -r lb1 lt1 < <(core_ticks "$load_cpus")
  echo "busy: instance cores $(busy_percent $sb0 $st0 $sb1 $st1)%," \
    "PostgreSQL cores $(busy_percent $pb0 $pt0 $pb1 $pt1)%, load cores $(busy_percent $lb0 $lt0 $lb1 $lt1)%" \
    >"$work/busy"
  statements >"$work/statements"
  stop_instances
  cat "$work"/out* | sed -n 's/^requests\/s \([0-9]*\).*/\1/p' |
    awk -v d="$duration" -v p="$pg_used" -v s="$server_used" -v hz="$(getconf CLK_TCK)" \
      '{ r += $1 } END { n = r * (d + 1); printf "%d %.0f %.0f\n", r, (n ? s / hz * 1e6 / n : 0), (n ? p / hz * 1e6 / n : 0) }'
  rm -f "$work"/out*
}

declare -A total
for round in $(seq 1 "$rounds"); do
  order=$counts
  [ $((round % 2)) -eq 0 ] && order=$(tr ' ' '\n' <<<"$counts" | tac | paste -sd' ')
  for kind in $kinds; do
    for n in $order; do
      read -r rps server_us pg_us < <(run "$n" "$kind")
      echo "round $round $kind instances=$n requests/s $rps, CPU per request: instances ${server_us} us," \
        "PostgreSQL ${pg_us} us; $(cat "$work/busy") (load average $(cut -d' ' -f1 /proc/loadavg))"
      requests=$((rps * (duration + 1)))
      awk -v r="$requests" '{ c = $1; $1 = "" }
        r && c / r >= 0.005 { printf "  statements per request %.2f:%s\n", c / r, $0 }' "$work/statements"
      total[$kind$n]=$(( ${total[$kind$n]:-0} + rps ))
    done
  done
done
for kind in $kinds; do
  one=${total[${kind}1]:-0}
  for n in $counts; do
    awk -v k="$kind" -v n="$n" -v r="${total[$kind$n]}" -v o="$one" -v rounds="$rounds" \
      'BEGIN { printf "%s instances=%d mean requests/s %d, %.2fx one instance\n", k, n, r / rounds, (o > 0 ? r / o : 0) }'
  done
done
