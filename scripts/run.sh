#!/usr/bin/env bash
# The run command: installs what is missing, builds the 32-bit release exe, prepares a demo prefix
# (build/demo) with the stand-in editor installed and its logs planted, and starts the release exe
# in it under Wine's WoW64 (the 64-bit build only where this machine cannot start 32-bit programs):
#   - with a display ($DISPLAY set): the real window, for a person to click through;
#   - without one: under a virtual display, a scripted walk-through that prints what happened and
#     saves screenshots under build/demo.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/build.sh

set_up_and_build_release

echo "== the demo program ($preset build)"
build_preset "$preset" --target e2e_demo

if [ -n "${DISPLAY:-}" ]; then
  echo "== the tool on your display ($DISPLAY)"
  bash scripts/demo.sh interactive "$preset"
else
  echo "== no display: scripted walk-through on a virtual display"
  xvfb-run -a -s "-screen 0 1280x800x24" bash scripts/demo.sh walkthrough "$preset"
fi
echo
echo "The exe for a Windows machine: $(pwd)/build/release/app/KelvoInfoCollectTool.exe (32-bit)"
