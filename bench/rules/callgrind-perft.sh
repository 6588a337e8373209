#!/bin/sh
# Instructions per counted turn of checkers-perft from the start position, for both rule sets:
# the stable speed figure on a shared machine. Callgrind counts only the instructions inside the
# count itself, not the program's start-up.
# usage: bench/rules/callgrind-perft.sh PERFT_BINARY [DEPTH [MORE OPTIONS, e.g. --bulk]]
set -eu
binary=$1
depth=${2:-7}
[ $# -ge 2 ] && shift 2 || shift 1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for rules in english brazilian; do
    valgrind --tool=callgrind --toggle-collect='perft::Count*' \
        --callgrind-out-file="$out/$rules.out" \
        "$binary" --rules "$rules" --depth "$depth" "$@" >"$out/$rules.txt" 2>/dev/null
    instructions=$(awk '/^summary:/ {print $2}' "$out/$rules.out")
    turns=$(awk -v d="$depth" '$1 == "depth" && $2 == d {print $4}' "$out/$rules.txt")
    awk -v r="$rules" -v i="$instructions" -v t="$turns" \
        'BEGIN {printf "%s: %d turns, %d instructions, %.1f per turn\n", r, t, i, i / t}'
done
