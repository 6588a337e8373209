#!/bin/sh
# Runs checkers-killtest on a fresh SQLite database in a temporary folder.
# usage: killtest.sh KILLTEST SERVER [killtest options...]
set -eu
killtest=$1
server=$2
shift 2
dir=$(mktemp -d "${TMPDIR:-/tmp}/checkers-killtest.XXXXXX")
trap 'rm -rf "$dir"' EXIT
"$killtest" --server "$server" --db "$dir/server.db" --work "$dir" "$@"
