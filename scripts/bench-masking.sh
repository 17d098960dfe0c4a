#!/usr/bin/env bash
# Builds and runs the masking benchmark (64-bit test build) under wine64 and prints its figures.
#   scripts/bench-masking.sh [benchmark options]    e.g. --mib 256 --huge-gib 4.5
# BUILD_DIR chooses the build folder (default build/test).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/test}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset test -B "$build" >/dev/null
fi
cmake --build "$build" --target masking_benchmark -j "${JOBS:-2}"
exec "$build/wine-run.sh" "$build/benchmarks/masking/masking_benchmark.exe" "$@"
