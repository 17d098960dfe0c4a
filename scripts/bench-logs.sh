#!/usr/bin/env bash
# Builds and runs the log collection benchmark (64-bit test build) under wine64 and prints its
# figures: CollectLogs against xcopy /E /I /Y of the same log places, and their ratio.
#   scripts/bench-logs.sh [--rounds N]
# BUILD_DIR chooses the build folder (default build/test).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/test}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset test -B "$build" >/dev/null
fi
cmake --build "$build" --target logs_benchmark -j "${JOBS:-2}"
exec "$build/wine-run.sh" "$build/benchmarks/logs/logs_benchmark.exe" "$@"
