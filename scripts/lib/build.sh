# Build steps shared by scripts/test.sh, scripts/run.sh and scripts/bench.sh; sourced from the
# top of the tree.
jobs=${JOBS:-$(nproc)}

# Configures PRESET quietly and builds it; further arguments go to the build (e.g. --target X).
build_preset() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" "$@"
}

# The start of the test and run commands: installs what is missing, sets $preset to the Windows
# test build this machine runs (scripts/test-preset.sh), and builds and checks the release exe.
set_up_and_build_release() {
  bash scripts/setup.sh
  preset=$(bash scripts/test-preset.sh)
  echo "== release: 32-bit Windows exe"
  build_preset release
  bash scripts/check-exe.sh build/release/app/KelvoInfoCollectTool.exe
}
