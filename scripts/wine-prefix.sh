#!/usr/bin/env bash
# Creates and serves a private, headless Wine prefix for the tests (never ~/.wine).
#   wine-prefix.sh up PREFIX    create the prefix if needed, start its server and helpers
#   wine-prefix.sh down PREFIX  stop that prefix's server
# The server is started persistent with its output sent away: otherwise Wine's helper
# processes inherit the first test's stdout and ctest waits seconds for each test.
# KELVO_WINE_GRAPHICS is the graphics driver of a new prefix: null (the default: dialogs run with
# no display) or x11 (windows drawn on $DISPLAY, for the demo and its screenshots).
set -euo pipefail
action=${1:?up or down}
prefix=$(realpath -m "${2:?prefix folder}")
export WINEPREFIX="$prefix" WINEDEBUG=-all WINELOADER=/usr/lib/wine/wine64
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
pidfile="$prefix.server.pid"

server_alive() { [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }

case "$action" in
down)
  if [ -d "$prefix" ]; then "$server" -k >/dev/null 2>&1 || true; fi
  rm -f "$pidfile"
  exit 0 ;;
up) ;;
*) echo "usage: $0 up|down PREFIX" >&2; exit 2 ;;
esac

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9

if [ ! -f "$prefix/.kelvo-ready" ]; then
  rm -rf "$prefix"
  # Without a display, so no installer of Wine's optional parts asks anything.
  env -u DISPLAY "$wine" wineboot -i >/dev/null 2>&1 9>&- </dev/null || true
  # The null graphics driver lets dialogs run with no display.
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "${KELVO_WINE_GRAPHICS:-null}" /f >/dev/null 2>&1 9>&- </dev/null
  "$server" -k >/dev/null 2>&1 9>&- || true
  "$server" -w >/dev/null 2>&1 9>&- || true
  # The profile's shell folders are links into $HOME; make them real folders of the prefix.
  for user_dir in "$prefix"/drive_c/users/*/; do
    for link in "$user_dir"*; do
      if [ -L "$link" ]; then rm -f "$link"; mkdir -p "$link"; fi
    done
    mkdir -p "$user_dir/AppData/Local/Temp"
  done
  touch "$prefix/.kelvo-ready"
fi

if ! server_alive; then
  ( "$server" -f -p300 >/dev/null 2>&1 9>&- </dev/null & echo $! >"$pidfile" )
  sleep 0.3
  # Start services.exe and friends once, detached from any test's output.
  "$wine" cmd /c exit >/dev/null 2>&1 9>&- </dev/null || true
fi
