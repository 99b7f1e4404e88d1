#!/usr/bin/env bash
# Screenshots of ZEB for the README: starts the program under a virtual
# display, on Linux (build/) and under wine (build-win/), shows each page
# and the format definition dialog, and saves PNG files in docs/screenshots/.
#
#   tools/screenshots.sh [linux-build-folder [windows-build-folder]]
#
# A missing build is skipped with a note. Needs xvfb-run, xdotool and
# ImageMagick's import (tools/install-deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=${1:-build}
windows_build=${2:-build-win}
out=docs/screenshots
mkdir -p "$out"

if [ -z "${ZEB_SCREENSHOTS_DISPLAY:-}" ]; then
  # Again, inside a virtual display of its own.
  exec env ZEB_SCREENSHOTS_DISPLAY=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$linux_build" "$windows_build"
fi

# Waits up to 30 s for a window whose title is $1; prints its id.
wait_window() {
  for _ in $(seq 60); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1) && [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.5
  done
  echo "no window \"$1\" appeared" >&2
  return 1
}

# shot NAME WINDOW: the window as a small PNG.
shot() {
  sleep 1
  import -window "$2" -strip -colors 64 "$out/$1.png"
  echo "  $out/$1.png"
}

# run PLATFORM TITLE NEXT-PAGE-KEY PREVIOUS-PAGE-KEY X Y COMMAND...: one round of screenshots.
# TITLE names the X window that shows the sheet (under wine: wine's
# desktop, which then shows the dialog too); X Y is "Format Definition..."
# in that window.
run() {
  local platform=$1 title=$2 next=$3 previous=$4 x=$5 y=$6
  shift 6
  "$@" >/dev/null 2>&1 &
  local pid=$!
  local sheet
  sheet=$(wait_window "$title")
  # wine's desktop shows before the program has drawn its sheet.
  if [ "$title" = Zebrinet ]; then sleep 2; else sleep 10; fi
  shot "$platform-marc-to-ascii" "$sheet"
  xdotool windowfocus --sync "$sheet" key "$next"
  shot "$platform-ascii-to-holdings" "$sheet"
  xdotool key "$previous"
  sleep 0.5
  xdotool mousemove --window "$sheet" "$x" "$y" click 1
  local dialog=$sheet
  [ "$title" = Zebrinet ] && dialog=$(wait_window "MARC Format Definition\\.\\.\\.")
  shot "$platform-format-definition" "$dialog"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

if [ -x "$linux_build/bin/ZEB" ]; then
  echo "Linux:"
  run linux Zebrinet ctrl+Next ctrl+Prior 448 274 "$linux_build/bin/ZEB"
else
  echo "No $linux_build/bin/ZEB: Linux screenshots skipped"
fi

if [ -f "$windows_build/bin/ZEB.exe" ]; then
  echo "Windows (wine):"
  export WINEPREFIX="$PWD/$windows_build/wineprefix-screenshots" WINEDEBUG=-all
  [ -f "$WINEPREFIX/system.reg" ] || wine wineboot -i >/dev/null 2>&1
  # wine's own desktop draws the title bars (the virtual display has no
  # window manager).
  run windows "zeb - Wine desktop" ctrl+Tab ctrl+shift+Tab 463 273 wine explorer /desktop=zeb,800x600 "$windows_build/bin/ZEB.exe"
  wineserver -k || true
else
  echo "No $windows_build/bin/ZEB.exe: Windows screenshots skipped"
fi
