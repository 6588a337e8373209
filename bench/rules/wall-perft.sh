#!/bin/sh
# Turns per second of checkers-perft from the start position at depth 10, both rule sets, every
# turn played and --bulk, on one pinned core. Given several binaries (before and after a change)
# it alternates them, round by round, so that a change in the machine's load hits them alike;
# the load average is printed with every round.
# usage: bench/rules/wall-perft.sh CORE ROUNDS PERFT_BINARY [PERFT_BINARY ...]
set -eu
if [ $# -lt 3 ]; then
    echo "usage: $0 CORE ROUNDS PERFT_BINARY [PERFT_BINARY ...]" >&2
    exit 2
fi
core=$1
rounds=$2
shift 2
round=1
while [ "$round" -le "$rounds" ]; do
    echo "round $round, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
    for binary in "$@"; do
        for rules in english brazilian; do
            for mode in played bulk; do
                flag=
                [ "$mode" = bulk ] && flag=--bulk
                # $flag unquoted: empty for every turn played.
                rate=$(taskset -c "$core" "$binary" --rules "$rules" --depth 10 $flag 2>/dev/null |
                    awk '$1 == "nodes/s" {print $2}')
                awk -v b="$binary" -v r="$rules" -v m="$mode" -v n="$rate" \
                    'BEGIN {printf "  %s %s %s: %.1f M turns/s\n", b, r, m, n / 1e6}'
            done
        done
    done
    round=$((round + 1))
done
