#!/bin/sh
# Runs a Windows program under Wine: the emulator of the test programs in a Windows cross build.
# The caller's environment names the prefix (WINEPREFIX) and may name the programs (WINE,
# WINESERVER).
# Wine's server and the services it starts outlive the program that needed them first, and keep
# that program's standard streams open: CTest would wait for them at the end of that test. They
# are started here first, holding none of the caller's streams, one starter at a time.
wine=${WINE:-wine}
wineserver=${WINESERVER:-wineserver}
(
  flock 9
  # Exit status 0: no server was running, this call started one (it stays 10 s after its last
  # program), and wineboot brings every service and the desktop up now, before any test program
  # could start one of them on its own.
  # (Nor may they hold the lock: they do not inherit its descriptor.)
  if "$wineserver" -p10 </dev/null >/dev/null 2>&1 9>&-; then
    "$wine" wineboot </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$WINEPREFIX/.kdx-server.lock"
exec "$wine" "$@"
