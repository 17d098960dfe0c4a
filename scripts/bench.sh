#!/usr/bin/env bash
# Builds one benchmark and runs it under Wine, in the 32-bit test build (the shipped architecture,
# under WoW64) and then in the 64-bit one, so their figures stand side by side; where this machine
# cannot start 32-bit programs, only the 64-bit build runs (and it says so). Figures are printed.
#   scripts/bench.sh masking [--only folder|files|rules] [--rounds N] [--mib N] [--huge-gib G]
#       MaskFolder on an output folder against xcopy of it and against the floor (each file read and
#       written back through a replacement file, no masking), MaskFile on a big file against a copy,
#       the masking rules in memory
#   scripts/bench.sh logs [--rounds N]                  CollectLogs against xcopy /E /I /Y of the same places
#   scripts/bench.sh startup [--rounds N] [--against EXE] the tool's start until its dialog is ready (median),
#       beside another build of the tool started in the same rounds
#   scripts/bench.sh zip [--rounds N]                   PackFolder on an output folder against Info-ZIP zip -r
#       and 7-Zip 7zz a -tzip of it
# PRESETS chooses the builds (default: "test test64", or "test64" alone where 32-bit cannot run).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/build.sh
jobs=${JOBS:-2} # two build jobs unless JOBS says otherwise
area=${1:-}
case "$area" in
  masking|logs|startup|zip) shift ;;
  *) echo "usage: scripts/bench.sh masking|logs|startup|zip [benchmark options]" >&2; exit 2 ;;
esac
if [ -z "${PRESETS:-}" ]; then
  if [ "$(bash scripts/test-preset.sh)" = test ]; then PRESETS="test test64"; else PRESETS="test64"; fi
fi
if [ "$area" = startup ] && [[ " $PRESETS " == *" test "* ]]; then
  # The 32-bit build starts the release exe, as a user does.
  build_preset release
fi
status=0
for preset in $PRESETS; do
  build=build/$preset
  case "$preset" in
    test) echo "==== 32-bit build under WoW64 ($build)" ;;
    *)    echo "==== 64-bit build ($build)" ;;
  esac
  [ -f "$build/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
  cmake --build "$build" --target "${area}_benchmark" -j "$jobs"
  "$build/wine-run.sh" "$build/benchmarks/$area/${area}_benchmark.exe" "$@" || status=1
done
exit $status
