#!/usr/bin/env bash
# Sourced: starts a virtual X display of its own for the tests, so that
# their windows and keys never reach the desktop they are run from, and
# stops it when the sourcing shell exits. DUALREELSCOPE_REAL_DISPLAY=1
# keeps the caller's $DISPLAY instead, to watch the tests.
# DUALREELSCOPE_WM=openbox runs openbox on the virtual display, as a
# desktop would: the window manager then maps, places, decorates and
# focuses the windows, and the tests see what a user does.
# A second virtual display, named in DUALREELSCOPE_DISPLAY_B, takes half
# of the window tests: a display shows one test's window at a time, and
# two let two run at once.

# Starts Xvfb (and the window manager on it) and prints its display.
start_test_display() {
  local out pid
  out=$(mktemp)
  # -noreset: by default the server resets itself each time its last
  # client leaves, and refuses or drops every connection made while it
  # does; with no window manager holding a connection, tests that start
  # programs one after the other then found "no display" now and then.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$out" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    [ -s "$out" ] && break
    sleep 0.1
  done
  [ -s "$out" ] || { echo "Xvfb did not start" >&2; return 1; }
  local display=":$(head -n1 "$out")"
  rm -f "$out"
  test_display_pids+=" $pid"
  case "${DUALREELSCOPE_WM:-}" in
    "") ;;
    openbox)
      DISPLAY=$display openbox >/dev/null 2>&1 &
      test_display_pids+=" $!"
      # Ready once it names itself on the root window: a window made
      # before that would be taken over, unmapped and mapped again.
      for _ in $(seq 100); do
        DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
      done
      DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
        { echo "openbox did not start" >&2; return 1; }
      ;;
    *) echo "DUALREELSCOPE_WM: only openbox is known" >&2; return 1 ;;
  esac
  test_display=$display
}

test_display_pids=
# What the sourcing shell's EXIT trap calls, its own or the caller's.
stop_test_displays() { kill $test_display_pids 2>/dev/null || true; }
trap stop_test_displays EXIT
if [ -z "${DUALREELSCOPE_REAL_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
  start_test_display || exit 1
  export DISPLAY=$test_display
fi
start_test_display || exit 1
export DUALREELSCOPE_DISPLAY_B=$test_display
