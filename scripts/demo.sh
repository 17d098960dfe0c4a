#!/usr/bin/env bash
# Starts the tool in the demo prefix (build/demo/wineprefix, X11 graphics), which the demo program
# prepares like the end-to-end tests: the stand-in editor installed, its logs planted. Run by
# scripts/run.sh after the build.
#   scripts/demo.sh interactive [PRESET]   the real window on $DISPLAY, for a person to click through
#   scripts/demo.sh walkthrough [PRESET]   a scripted run on $DISPLAY (xvfb-run gives one): prints the
#                                          boxes' texts, the output folder's tree and the tool log,
#                                          and saves screenshots build/demo/{dialog,about,box}.png
# PRESET is the test build whose demo program runs (scripts/test-preset.sh picks it); the demo
# program starts the exe that build's end-to-end tests drive: the release exe in the 32-bit build.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:?interactive or walkthrough}
preset=${2:-test}
: "${DISPLAY:?the demo needs a display (scripts/run.sh starts a virtual one when there is none)}"
demo=build/demo
exe=build/$preset/tests/e2e/e2e_demo.exe
prefix=$(realpath -m "$demo/wineprefix")
export WINEPREFIX="$prefix" WINEDEBUG=-all WINELOADER=/usr/lib/wine/wine64 KELVO_WINE_GRAPHICS=x11
wine=/usr/lib/wine/wine64
mkdir -p "$demo"

# Wine's helper processes keep the display they started on: start them on this one.
scripts/wine-prefix.sh down "$prefix"
trap 'scripts/wine-prefix.sh down "$prefix"' EXIT
scripts/wine-prefix.sh up "$prefix"
# With no window manager on a virtual display nobody draws the title bars: Wine draws its own.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 </dev/null

case "$mode" in
interactive)
  "$wine" "$exe" --interactive
  ;;
walkthrough)
  rm -f "$demo"/*.png
  coproc DEMO { "$wine" "$exe" --walkthrough 2>&1; }
  demo_pid=$DEMO_PID
  exec {from_demo}<&"${DEMO[0]}" {to_demo}>&"${DEMO[1]}"
  while IFS= read -r line <&"$from_demo"; do
    line=${line%$'\r'}
    if [[ $line == "SHOT "* ]]; then
      # SHOT <name> <left> <top> <width> <height>: a screen rectangle to save
      read -r _ name x y w h <<<"$line"
      shot="$demo/$name.png"
      import -display "$DISPLAY" -window root -crop "${w}x${h}+$(( x < 0 ? 0 : x ))+$(( y < 0 ? 0 : y ))" +repage "$shot"
      echo "  [screenshot: $shot]"
      echo ok >&"$to_demo"
    else
      printf '%s\n' "$line"
    fi
  done
  wait "$demo_pid"
  ;;
*)
  echo "usage: scripts/demo.sh interactive|walkthrough" >&2
  exit 2
  ;;
esac
