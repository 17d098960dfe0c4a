#!/usr/bin/env bash
# Builds one benchmark of the 64-bit test build and runs it under wine64; it prints its figures.
#   scripts/bench.sh masking [--only folder|files|rules] [--rounds N] [--mib N] [--huge-gib G]
#       MaskFolder on an output folder against xcopy of it, MaskFile on a big file against a copy,
#       the masking rules in memory
#   scripts/bench.sh logs [--rounds N]                  CollectLogs against xcopy /E /I /Y of the same places
#   scripts/bench.sh startup [--rounds N]               the tool's start until its dialog is ready (median)
# BUILD_DIR chooses the build folder (default build/test).
set -euo pipefail
cd "$(dirname "$0")/.."
area=${1:-}
case "$area" in
  masking|logs|startup) shift ;;
  *) echo "usage: scripts/bench.sh masking|logs|startup [benchmark options]" >&2; exit 2 ;;
esac
build=${BUILD_DIR:-build/test}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset test -B "$build" >/dev/null
fi
cmake --build "$build" --target "${area}_benchmark" -j "${JOBS:-2}"
exec "$build/wine-run.sh" "$build/benchmarks/$area/${area}_benchmark.exe" "$@"
