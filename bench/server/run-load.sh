#!/usr/bin/env bash
# Load test of checkers-server on 2 cores: 1,000 keep-alive clients read the player's entity
# object (an authenticated read) at full speed and at 20,000 requests/s, and the same clients
# fetch a static file of the same size from nginx on the same cores, the ceiling of this
# machine. Prints requests/s, p50/p99 latency and the ratio.
#
#   bash bench/server/run-load.sh            (after building into build/)
#   BUILD_DIR=build-release DURATION=20 SERVER_CPUS=2,3 LOAD_CPUS=4-11 bash bench/server/run-load.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${BUILD_DIR:-build}
duration=${DURATION:-10}
connections=${CONNECTIONS:-1000}
rate=${RATE:-20000}
server_cpus=${SERVER_CPUS:-0,1}
load_cpus=${LOAD_CPUS:-2-7}
server_port=${SERVER_PORT:-18480}
nginx_port=${NGINX_PORT:-18481}
server_bin=$build/server/checkers-server
loadgen_bin=$build/tools/loadgen/checkers-loadgen
. bench/server/require-built.sh
require_built "$build" "$server_bin" "$loadgen_bin"

need=()
command -v curl >/dev/null || need+=(curl)
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${need[@]}"
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d)
server_pid=""
nginx_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server, pinned, with the per-session rate limit off: one login drives all clients.
taskset -c "$server_cpus" "$server_bin" --listen 127.0.0.1:$server_port --db "$work/load.db" \
  --threads 2 --rate-limit 0 --account-rate 0 --log-level warning &
server_pid=$!
for _ in $(seq 50); do curl -sf http://127.0.0.1:$server_port/health >/dev/null && break; sleep 0.1; done

json='Content-Type: application/json'
login=$(curl -sf -X POST http://127.0.0.1:$server_port/Client/LoginWithAndroidDeviceID -H "$json" \
  -d '{"AndroidDeviceId":"load-test-device","CreateAccount":true}')
ticket=$(sed -n 's/.*"SessionTicket":"\([0-9a-f]*\)".*/\1/p' <<<"$login")
entity=$(sed -n 's/.*"Entity":{"Id":"\([0-9A-F]*\)".*/\1/p' <<<"$login")
[ -n "$ticket" ] && [ -n "$entity" ] || { echo "login failed: $login"; exit 1; }
key="{\"Id\":\"$entity\",\"Type\":\"title_player_account\"}"
curl -sf -X POST http://127.0.0.1:$server_port/Object/SetObjects -H "$json" -H "X-Authorization: $ticket" \
  -d "{\"Entity\":$key,\"Objects\":[{\"ObjectName\":\"GeneralPlayFabStorage\",\"DataObject\":{\"Achievements\":{\"FirstWin\":1,\"Win10\":4},\"CurrentGameTurns\":17,\"WinAllDifficultiesFlag\":3,\"WinStreak\":2}}]}" >/dev/null
read_body="{\"Entity\":$key}"
reply=$(curl -sf -X POST http://127.0.0.1:$server_port/Object/GetObjects -H "$json" -H "X-Authorization: $ticket" -d "$read_body")

# nginx on the same cores, serving a file as large as the server's reply.
mkdir -p "$work/nginx/html" "$work/nginx/logs" "$work/nginx/tmp"
printf '%s' "$reply" >"$work/nginx/html/object.json"
chmod -R a+rX "$work"  # nginx workers run as another user when started as root
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 2;
worker_cpu_affinity auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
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
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/nginx/html;
  }
}
CONF
taskset -c "$server_cpus" "$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>/dev/null &
nginx_pid=$!
for _ in $(seq 50); do curl -sf http://127.0.0.1:$nginx_port/object.json >/dev/null && break; sleep 0.1; done

load() {
  taskset -c "$load_cpus" "$loadgen_bin" --connections "$connections" --duration "$duration" \
    --threads 4 "$@"
}
rps() { sed -n 's/^requests\/s \([0-9]*\).*/\1/p'; }

echo "== checkers-server, authenticated entity-object read, $connections clients, full speed"
server_full=$(load --url http://127.0.0.1:$server_port/Object/GetObjects --method POST \
  --header "$json" --header "X-Authorization: $ticket" --body "$read_body")
echo "$server_full"
echo "== checkers-server, same read, $connections clients offering $rate requests/s"
load --url http://127.0.0.1:$server_port/Object/GetObjects --method POST --rate "$rate" \
  --header "$json" --header "X-Authorization: $ticket" --body "$read_body"
echo "== nginx, static file of ${#reply} bytes, $connections clients, full speed"
nginx_full=$(load --url http://127.0.0.1:$nginx_port/object.json)
echo "$nginx_full"

server_rps=$(rps <<<"$server_full")
nginx_rps=$(rps <<<"$nginx_full")
awk -v s="$server_rps" -v n="$nginx_rps" 'BEGIN { if (n > 0) printf "ratio checkers-server / nginx: %.2f\n", s / n }'
