#!/usr/bin/env bash
# Sourced: starts a virtual X display of its own for the tests, so that
# their windows and keys never reach the desktop they are run from, and
# stops it when the sourcing shell exits. DUALREELSCOPE_REAL_DISPLAY=1
# keeps the caller's $DISPLAY instead, to watch the tests.
if [ -z "${DUALREELSCOPE_REAL_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
  xvfb_out=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$xvfb_out" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$xvfb_out" ] && break
    sleep 0.1
  done
  [ -s "$xvfb_out" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$xvfb_out")"
  rm -f "$xvfb_out"
  trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
fi
