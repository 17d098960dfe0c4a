#!/usr/bin/env bash
# The one test command: installs what is missing, builds the 32-bit release exe, and runs every
# test: the Windows tests in the 32-bit test build under Wine's WoW64 in a private prefix (the
# end-to-end tests drive the release exe itself), then the masking engine natively under
# sanitizers with a short fuzzing run. Only on a machine that cannot start 32-bit programs does
# the 64-bit test build stand in (scripts/test-preset.sh says so).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

bash scripts/setup.sh
preset=$(bash scripts/test-preset.sh)

echo "== release: 32-bit Windows exe"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
bash scripts/check-exe.sh build/release/app/KelvoInfoCollectTool.exe

echo "== native: masking engine under sanitizers"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"

echo "== $preset: Windows test build"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
if [ "$preset" != test ]; then
  # The 32-bit tests cannot run here; they are still built, so they compile for the machines
  # that run them.
  echo "== test: the 32-bit test build, built only"
  cmake --preset test >/dev/null
  cmake --build --preset test -j "$jobs"
fi

status=0
ctest --preset native -j "$jobs" || status=1

# The prefix's server is brought up right before the Windows tests: it ends after some idle
# minutes, and one ending while a test program starts fails that start.
prefix=build/$preset/wineprefix
trap 'scripts/wine-prefix.sh down "$prefix"' EXIT
scripts/wine-prefix.sh up "$prefix"
ctest --preset "$preset" || status=1
exit $status
