#!/usr/bin/env bash
# The one test command: installs what is missing, builds the 32-bit release exe, and runs every
# test: the Windows tests in the 32-bit test build under Wine's WoW64 in a private prefix (the
# end-to-end tests drive the release exe itself), then the masking engine and the zip archive's
# portable code natively under sanitizers with a short fuzzing run of each. Only on a machine that
# cannot start 32-bit programs does the 64-bit test build stand in (scripts/test-preset.sh says so).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/build.sh

set_up_and_build_release

echo "== native: masking engine and zip archive under sanitizers"
build_preset native

echo "== $preset: Windows test build"
build_preset "$preset"
if [ "$preset" != test ]; then
  # The 32-bit tests cannot run here; they are still built, so they compile for the machines
  # that run them.
  echo "== test: the 32-bit test build, built only"
  build_preset test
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
