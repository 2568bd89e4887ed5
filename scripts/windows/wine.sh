#!/usr/bin/env bash
# Sourced from the project's root: a Windows of our own to run the Windows
# build in, on a virtual X display when there is none. Sets `wine`, exports
# what wine needs, and defines start_wine, which makes the Windows the
# first time, and stop_wine; the caller sets its EXIT trap, which calls
# stop_wine and ends the displays (`stop_test_displays`), before it starts
# wine.

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)

# Made once in the build folder; nothing is fetched for it (the .NET and
# HTML engines that wine would offer to download are turned off).
export WINEPREFIX="$PWD/build-windows/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
stop_wine() { "$(dirname "$wine")/wineserver" -k 2>/dev/null || wineserver -k 2>/dev/null || true; }
start_wine() { [ -d "$WINEPREFIX" ] || "$wine" wineboot -i >/dev/null 2>&1; }
