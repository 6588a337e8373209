#!/usr/bin/env bash
# Installs what is needed, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHECKERS_TESTS=OFF -DCHECKERS_BENCH=OFF
cmake --build "$build" --target checkers
exec "$build/src/app/checkers" "$@"
