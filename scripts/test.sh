#!/usr/bin/env bash
# The one test command: installs what is missing, builds the 32-bit release exe and the 64-bit
# test build, and runs every test (Windows tests under wine64 in a private prefix, then the
# masking engine natively under sanitizers with a short fuzzing run).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

bash scripts/setup.sh

echo "== release: 32-bit Windows exe"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
bash scripts/check-exe.sh build/release/app/KelvoInfoCollectTool.exe

echo "== native: masking engine under sanitizers"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"

echo "== test: 64-bit Windows build under wine64"
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"

status=0
ctest --preset native -j "$jobs" || status=1

# The prefix's server is brought up right before the Windows tests: it ends after some idle
# minutes, and one ending while a test program starts fails that start.
prefix=build/test/wineprefix
trap 'scripts/wine-prefix.sh down "$prefix"' EXIT
scripts/wine-prefix.sh up "$prefix"
ctest --preset test || status=1
exit $status
