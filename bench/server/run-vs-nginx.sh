#!/usr/bin/env bash
# Authenticated reads of one checkers-server instance against nginx serving a static file of
# the same size, side by side on the same 2 cores: account info and the player's entity object,
# each run alternating with nginx (ROUNDS times), from 1,000 keep-alive clients of the load
# generator, then once more with wrk as a cross-check. Prints requests/s, p50/p99/max latency
# and the ratios. nginx runs as the calling user from a configuration in a temporary folder.
#
#   bash bench/server/run-vs-nginx.sh            (after building into build/)
#   SERVER_CPUS=2,3 LOAD_CPUS=4-11 ROUNDS=3 DURATION=10 bash bench/server/run-vs-nginx.sh
# SYSCALLS=1 ends with the system calls per request of both servers for each read, counted with
# strace (which slows them: those runs give no speed figures).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${BUILD_DIR:-build}
duration=${DURATION:-8}
rounds=${ROUNDS:-2}
connections=${CONNECTIONS:-1000}
server_cpus=${SERVER_CPUS:-0,1}
load_cpus=${LOAD_CPUS:-2-7}
server_port=${SERVER_PORT:-18482}
nginx_port=${NGINX_PORT:-18483}
server_bin=$build/server/checkers-server
loadgen_bin=$build/tools/loadgen/checkers-loadgen
. bench/server/require-built.sh
require_built "$build" "$server_bin" "$loadgen_bin"
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx_bin" ] || { echo "nginx is not installed (scripts/install-deps.sh)"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

# The server with the per-session rate limit off: one login drives all clients.
taskset -c "$server_cpus" "$server_bin" --listen 127.0.0.1:$server_port --db "$work/load.db" \
  --threads 2 --rate-limit 0 --account-rate 0 --log-level warning &
pids+=($!)
url=http://127.0.0.1:$server_port
for _ in $(seq 50); do curl -sf $url/health >/dev/null && break; sleep 0.1; done
json='Content-Type: application/json'
login=$(curl -sf -X POST $url/Client/LoginWithAndroidDeviceID -H "$json" \
  -d '{"AndroidDeviceId":"load-test-device","CreateAccount":true}')
ticket=$(sed -n 's/.*"SessionTicket":"\([0-9a-f]*\)".*/\1/p' <<<"$login")
entity=$(sed -n 's/.*"Entity":{"Id":"\([0-9A-F]*\)".*/\1/p' <<<"$login")
[ -n "$ticket" ] && [ -n "$entity" ] || { echo "login failed: $login"; exit 1; }
key="{\"Id\":\"$entity\",\"Type\":\"title_player_account\"}"
curl -sf -X POST $url/Object/SetObjects -H "$json" -H "X-Authorization: $ticket" \
  -d "{\"Entity\":$key,\"Objects\":[{\"ObjectName\":\"GeneralPlayFabStorage\",\"DataObject\":{\"Achievements\":{\"FirstWin\":1,\"Win10\":4},\"CurrentGameTurns\":17,\"WinAllDifficultiesFlag\":3,\"WinStreak\":2}}]}" >/dev/null

# Each read: its path and body, and a static file as large as its reply for nginx.
mkdir -p "$work/nginx/html" "$work/nginx/tmp"
declare -A paths=([account]=/Client/GetAccountInfo [object]=/Object/GetObjects)
declare -A bodies=([account]='{}' [object]="{\"Entity\":$key}")
for read in account object; do
  curl -sf -X POST "$url${paths[$read]}" -H "$json" -H "X-Authorization: $ticket" \
    -d "${bodies[$read]}" >"$work/nginx/html/$read.json"
done
chmod -R a+rX "$work"  # nginx workers run as another user when started as root
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 2;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 100000000;
  keepalive_timeout 120s;
  client_body_temp_path $work/nginx/tmp;
  proxy_temp_path $work/nginx/tmp;
  fastcgi_temp_path $work/nginx/tmp;
  uwsgi_temp_path $work/nginx/tmp;
  scgi_temp_path $work/nginx/tmp;
  server { listen 127.0.0.1:$nginx_port; root $work/nginx/html; }
}
CONF
taskset -c "$server_cpus" "$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do curl -sf http://127.0.0.1:$nginx_port/account.json >/dev/null && break; sleep 0.1; done

load() {
  taskset -c "$load_cpus" "$loadgen_bin" --connections "$connections" --duration "$duration" \
    --threads 4 "$@" | sed -n 's/^requests\/s/&/p'
}
rps() { sed -n 's/^requests\/s \([0-9]*\).*/\1/p'; }
ratio() { awk -v s="$1" -v n="$2" 'BEGIN { printf("%.2f", (n > 0) ? s / n : 0) }'; }

for read in account object; do
  size=$(stat -c %s "$work/nginx/html/$read.json")
  for round in $(seq "$rounds"); do
    server=$(load --url "$url${paths[$read]}" --method POST --header "$json" \
      --header "X-Authorization: $ticket" --body "${bodies[$read]}")
    nginx=$(load --url "http://127.0.0.1:$nginx_port/$read.json")
    echo "$read round $round  checkers-server: $server"
    echo "$read round $round  nginx ($size bytes): $nginx"
    echo "$read round $round  ratio $(ratio "$(rps <<<"$server")" "$(rps <<<"$nginx")")"
  done
done

# The calls strace counted in the file, per request: the total and the most frequent.
per_request() {
  awk -v n="$2" '$4 ~ /^[0-9]+$/ && $NF ~ /^[a-z_0-9]+$/ && $NF != "total" {
      calls[$NF] = $4; total += $4 }
    END { printf "%.2f (", total / n; sep = ""
      for (k in calls) if (calls[k] / n >= 0.1) { printf "%s%s %.2f", sep, k, calls[k] / n; sep = ", " }
      printf ")\n" }' "$1"
}
count_syscalls() {  # label, strace's -p options, load options...
  local label=$1 targets=$2
  shift 2
  timeout $((duration + 3)) strace -c -f $targets -o "$work/strace" 2>/dev/null &
  local tracer=$!
  sleep 1
  local n
  n=$(load --warmup 0 "$@" | rps)
  wait "$tracer" || true
  echo "syscalls per request $label: $(per_request "$work/strace" $((n * duration)))"
}
if [ "${SYSCALLS:-0}" = 1 ] && command -v strace >/dev/null; then
  workers=$(pgrep -P "${pids[1]}" | sed 's/^/-p /' | paste -sd' ')
  for read in account object; do
    count_syscalls "$read checkers-server" "-p ${pids[0]}" --url "$url${paths[$read]}" \
      --method POST --header "$json" --header "X-Authorization: $ticket" --body "${bodies[$read]}"
    count_syscalls "$read nginx" "$workers" --url "http://127.0.0.1:$nginx_port/$read.json"
  done
fi

command -v wrk >/dev/null || { echo "wrk is not installed: no cross-check"; exit 0; }
wrk_rps() { sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p'; }
for read in account object; do
  cat >"$work/$read.lua" <<LUA
wrk.method = "POST"
wrk.body = '${bodies[$read]}'
wrk.headers["Content-Type"] = "application/json"
wrk.headers["X-Authorization"] = "$ticket"
LUA
  server=$(taskset -c "$load_cpus" wrk -t4 -c"$connections" -d"${duration}s" --latency \
    -s "$work/$read.lua" "$url${paths[$read]}")
  nginx=$(taskset -c "$load_cpus" wrk -t4 -c"$connections" -d"${duration}s" --latency \
    "http://127.0.0.1:$nginx_port/$read.json")
  echo "wrk $read  checkers-server $(wrk_rps <<<"$server")/s  nginx $(wrk_rps <<<"$nginx")/s" \
    " ratio $(ratio "$(wrk_rps <<<"$server")" "$(wrk_rps <<<"$nginx")")"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
