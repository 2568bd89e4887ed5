#!/usr/bin/env bash
# Sourced: starts a virtual X display of its own for the tests, so that
# their windows and keys never reach the desktop they are run from, and
# stops it when the sourcing shell exits. DUALREELSCOPE_REAL_DISPLAY=1
# keeps the caller's $DISPLAY instead, to watch the tests.
# DUALREELSCOPE_WM=openbox runs openbox on the virtual display, as a
# desktop would: the window manager then maps, places, decorates and
# focuses the windows, and the tests see what a user does.
if [ -z "${DUALREELSCOPE_REAL_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
  xvfb_out=$(mktemp)
  # -noreset: by default the server resets itself each time its last
  # client leaves, and refuses or drops every connection made while it
  # does; with no window manager holding a connection, tests that start
  # programs one after the other then found "no display" now and then.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$xvfb_out" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$xvfb_out" ] && break
    sleep 0.1
  done
  [ -s "$xvfb_out" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$xvfb_out")"
  rm -f "$xvfb_out"
  wm_pid=
  case "${DUALREELSCOPE_WM:-}" in
    "") ;;
    openbox)
      openbox >/dev/null 2>&1 &
      wm_pid=$!
      # Ready once it names itself on the root window: a window made
      # before that would be taken over, unmapped and mapped again.
      for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
      done
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
        { echo "openbox did not start" >&2; exit 1; }
      ;;
    *) echo "DUALREELSCOPE_WM: only openbox is known" >&2; exit 1 ;;
  esac
  trap 'kill $wm_pid "$xvfb_pid" 2>/dev/null || true' EXIT
fi
