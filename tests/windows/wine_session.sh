#!/bin/sh
# Starts (start) or stops (stop) the wine server of a tests' wine prefix
# (WINEPREFIX). Starting creates the prefix on first use: without any window
# (the null display driver), or with "start display" one whose programs draw
# on the display (DISPLAY), as the desktop program's tests need.
set -eu
: "${WINEPREFIX:?}"
wine=${ZEB_WINE:-wine}
case "${1:-}" in
  start)
    # The server and wine's services go on in the background: they must not
    # hold the caller's output open, or the caller would wait for them.
    exec </dev/null >"$WINEPREFIX.log" 2>&1
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine" wineboot -i
      [ "${2:-}" = display ] || "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
    fi
    # Kept running until "stop", so the tests do not each start one.
    wineserver -p || true  # one may be running already
    # The first program of a session starts wine's own services, which stay
    # in the background too: started here, they write to the log file.
    "$wine" wineboot
    ;;
  stop)
    wineserver -k || true
    ;;
  *)
    echo "usage: $0 start [display] | stop" >&2
    exit 2
    ;;
esac
