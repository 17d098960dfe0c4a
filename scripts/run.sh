#!/usr/bin/env bash
# Builds the 32-bit release exe. The exe is a 32-bit Windows program: run it on Windows (64-bit
# Windows expected). This machine's wine64 cannot run 32-bit programs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
bash scripts/check-exe.sh build/release/app/KelvoInfoCollectTool.exe
echo "Built: $(pwd)/build/release/app/KelvoInfoCollectTool.exe"
