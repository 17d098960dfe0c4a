#!/usr/bin/env bash
# Longer fuzzing than the test command's smoke runs (60 seconds of the masking rule engine, 30 of
# the zip archive writer).
#   scripts/fuzz.sh [masking|archive] [SECONDS] [extra libFuzzer options...]
#       masking (the default): the masking rule engine
#       archive: the zip archive writer, its archives read back and inflated with zlib
#       SECONDS: default 3600
# The corpus grows in build/native/fuzz-corpus (archive: build/native/archive-fuzz-corpus); a crash
# leaves its input in build/native/fuzz-crashes (archive: build/native/archive-fuzz-crashes).
set -euo pipefail
cd "$(dirname "$0")/.."
fuzzer=masking
case "${1:-}" in
  masking|archive) fuzzer=$1; shift ;;
esac
seconds=${1:-3600}
shift || true
cmake --preset native >/dev/null
case "$fuzzer" in
  masking)
    target=masking_fuzzer
    binary=build/native/tests/masking-native/masking_fuzzer
    corpus=build/native/fuzz-corpus
    crashes=build/native/fuzz-crashes
    options=(-max_len=65536 -dict=tests/masking-native/masking.dict)
    ;;
  archive)
    target=archive_fuzzer
    binary=build/native/tests/archive-native/archive_fuzzer
    corpus=build/native/archive-fuzz-corpus
    crashes=build/native/archive-fuzz-crashes
    options=(-max_len=4096)
    ;;
esac
cmake --build --preset native --target "$target" -j "${JOBS:-2}"
mkdir -p "$corpus" "$crashes"
exec "$binary" \
  -max_total_time="$seconds" -rss_limit_mb=4096 "${options[@]}" \
  -artifact_prefix="$crashes/" -print_final_stats=1 \
  "$@" "$corpus"
