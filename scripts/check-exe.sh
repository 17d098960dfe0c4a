#!/usr/bin/env bash
# Checks that the release exe is a 32-bit, large-address-aware PE importing only system DLLs.
set -euo pipefail
exe=${1:?exe}
dump=$(i686-w64-mingw32-objdump -p "$exe")
grep -q 'file format pei-i386' <<<"$dump" || { echo "$exe: not a 32-bit PE" >&2; exit 1; }
grep -q 'large address aware' <<<"$dump" || { echo "$exe: not large-address-aware" >&2; exit 1; }
dlls=$(grep 'DLL Name:' <<<"$dump" | awk '{print tolower($3)}' | sort -u)
allowed='^(kernel32|user32|advapi32|shell32|msi|psapi|ole32|oleaut32|comctl32|comdlg32|gdi32|shlwapi|msvcrt|ntdll|version|api-ms-win-.*)\.dll$'
bad=$(grep -Ev "$allowed" <<<"$dlls" || true)
if [ -n "$bad" ]; then
  echo "$exe imports non-system DLLs: $bad" >&2
  exit 1
fi
echo "$exe: 32-bit PE, large-address-aware, imports: $(tr '\n' ' ' <<<"$dlls")"
