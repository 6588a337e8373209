#!/usr/bin/env bash
# A PostgreSQL cluster of its own in a folder, reached only through a Unix socket in that folder:
# throw-away for tests, or kept between runs for a deployment on one machine.
#   postgres.sh start DIR [PORT]  creates the cluster on first use, starts it, prints its URL
#   postgres.sh stop DIR          stops it (the folder stays)
# PGOPTIONS_EXTRA adds server settings, e.g. "-c fsync=off" for throw-away clusters.
# PostgreSQL refuses to run as root: then the cluster runs as the user "postgres".
set -euo pipefail

usage() {
  echo "usage: postgres.sh start DIR [PORT] | postgres.sh stop DIR" >&2
  exit 2
}
[ $# -ge 2 ] || usage
command=$1
dir=$2
port=${3:-5432}

bindir=""
for candidate in "$(pg_config --bindir 2>/dev/null || true)" /usr/lib/postgresql/*/bin; do
  if [ -x "$candidate/initdb" ] && [ -x "$candidate/pg_ctl" ]; then
    bindir=$candidate
  fi
done
if [ -z "$bindir" ]; then
  echo "postgres.sh: the PostgreSQL server (initdb, pg_ctl) is not installed;" \
    "scripts/install-deps.sh installs it" >&2
  exit 3
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case $command in
  start)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    if [ "$(id -u)" -eq 0 ]; then
      chown postgres: "$dir"
      runuser -u postgres -- test -x "$dir" || {
        echo "postgres.sh: the user postgres cannot reach $dir (a folder above it is private)" >&2
        exit 1
      }
    fi
    chmod 700 "$dir"
    if [ ! -f "$dir/data/PG_VERSION" ]; then
      as_owner "$bindir/initdb" -D "$dir/data" -U checkers -A trust -E UTF8 --locale=C \
        --no-sync >"$dir/initdb.log" 2>&1 || {
        cat "$dir/initdb.log" >&2
        exit 1
      }
    fi
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/postgres.log" -w -t 60 \
      -o "-k $dir -p $port -c listen_addresses= -c max_connections=300 ${PGOPTIONS_EXTRA:-}" \
      start >/dev/null || {
      cat "$dir/postgres.log" >&2
      exit 1
    }
    echo "postgresql://checkers@/postgres?host=$dir&port=$port"
    ;;
  stop)
    dir=$(cd "$dir" && pwd)
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
  *)
    usage
    ;;
esac
