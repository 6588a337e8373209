# Sourced by the server benchmarks: stops with a clear message when a program is not built.
#   require_built "$build" PROGRAM...
require_built() {
  local build=$1
  shift
  for bin in "$@"; do
    [ -x "$bin" ] || { echo "missing $bin: build first (cmake --build $build)"; exit 1; }
  done
}
