#!/usr/bin/env bash
# Prints the Windows test build that this machine runs: "test", the 32-bit build of the shipped
# architecture under Wine's WoW64, or "test64" where the machine cannot start 32-bit programs at
# all (its kernel refuses them: "Exec format error"). It says so on stderr in one line.
# A 32-bit Wine that is installed but does not start is a broken set-up, not a reason to fall
# back: that ends with an error.
set -euo pipefail
loader=/usr/lib/wine/wine # the 32-bit loader from wine32:i386 (scripts/setup.sh installs it)
[ -x "$loader" ] || { echo "test-preset: $loader is missing (run scripts/setup.sh)" >&2; exit 1; }
status=0
out=$("$loader" --version 2>&1) || status=$?
if [ $status -eq 0 ]; then
  echo test
elif [ $status -eq 126 ] && grep -q 'Exec format error' <<<"$out"; then
  echo "== this machine cannot start 32-bit programs (its kernel refuses them): the 64-bit build stands in" >&2
  echo test64
else
  echo "test-preset: the 32-bit Wine is installed but does not start (exit $status): $out" >&2
  exit 1
fi
