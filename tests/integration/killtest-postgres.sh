#!/bin/sh
# Runs checkers-killtest with two checkers-server instances on a throw-away PostgreSQL cluster in
# a temporary folder; one instance is killed in each run while the writers go on through the other.
# usage: killtest-postgres.sh KILLTEST SERVER POSTGRES_SH [killtest options...]
set -eu
killtest=$1
server=$2
postgres=$3
shift 3
dir=$(mktemp -d "${TMPDIR:-/tmp}/checkers-killtest-pg.XXXXXX")
# PostgreSQL runs as its own user when this runs as root: it must reach its folder inside.
chmod 755 "$dir"
cleanup() {
  bash "$postgres" stop "$dir/pg" >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT
# The server instances die, not the database: its own syncs are not under test here.
url=$(PGOPTIONS_EXTRA="-c fsync=off" bash "$postgres" start "$dir/pg" 5432)
mkdir -p "$dir/work"
"$killtest" --server "$server" --db "$url" --work "$dir/work" --instances 2 "$@"
