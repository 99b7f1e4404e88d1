#!/bin/sh
# Starts (start) or stops (stop) the wine server of the program tests' wine
# prefix (WINEPREFIX), which draws on the display (DISPLAY). Starting creates
# the prefix on first use.
set -eu
: "${WINEPREFIX:?}"
wine=${ZEB_WINE:-wine}
case "${1:-}" in
  start)
    # The server and wine's services stay in the background: they must not
    # hold the caller's output open, or the caller would wait for them.
    exec </dev/null >"$WINEPREFIX.log" 2>&1
    [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i
    wineserver -p || true  # one may be running already
    "$wine" wineboot
    ;;
  stop)
    wineserver -k || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
