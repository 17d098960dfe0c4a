#!/usr/bin/env bash
# Longer fuzzing of the masking rule engine (the test command only runs it for 60 seconds).
#   scripts/fuzz.sh [SECONDS] [extra libFuzzer options...]    default: 3600 seconds
# The corpus grows in build/native/fuzz-corpus; a crash leaves its input in build/native/fuzz-crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3600}
shift || true
cmake --preset native >/dev/null
cmake --build --preset native --target masking_fuzzer -j "${JOBS:-2}"
corpus=build/native/fuzz-corpus
crashes=build/native/fuzz-crashes
mkdir -p "$corpus" "$crashes"
exec build/native/tests/masking-native/masking_fuzzer \
  -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 \
  -dict=tests/masking-native/masking.dict -artifact_prefix="$crashes/" -print_final_stats=1 \
  "$@" "$corpus"
