#!/usr/bin/env bash
# Makes docs/screenshot.png anew: the real program on the demo pair, in a
# virtual display of its own, paused on frame 60 and zoomed in about four
# times on the line chart and the text, with its labels on: the source and
# the encode side by side, where the encode's blocks, its smeared lines and
# its lost grain show, and below that the difference view of the same
# region. The window shows one view at a time; the two captures are put
# one above the other.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
DUALREELSCOPE_TARGETS="dualreelscope dualreelscope_demo_clips" \
  "$root/scripts/build.sh" "$root/build" >/dev/null
mkdir -p "$root/demo"
if [ ! -s "$root/demo/source.avi" ] || [ ! -s "$root/demo/encode.avi" ]; then
  "$root/build/dualreelscope_demo_clips" "$root/demo/source.avi" "$root/demo/encode.avi"
fi
source "$root/scripts/xvfb.sh"

"$root/build/dualreelscope" "$root/demo/source.avi" "$root/demo/encode.avi" \
  >/dev/null 2>&1 </dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; stop_test_displays' EXIT
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window" >&2; exit 1; }
keys() { xdotool key --delay 40 --window "$window" "$@"; }
keys space
# Back to the first frame, wherever the pause caught it, then on to 60.
keys $(printf 'Left %.0s' $(seq 40))
keys $(printf 'Right %.0s' $(seq 60))
# Fifteen steps of 1.1: about four times; then up onto the line chart.
keys $(printf 'e %.0s' $(seq 15))
keys $(printf 'w %.0s' $(seq 10))
keys i
sleep 1
shots=$(mktemp -d)
import -window "$window" "$shots/pair.png"
keys 5
sleep 1
import -window "$window" "$shots/difference.png"
convert "$shots/pair.png" "$shots/difference.png" -gravity center -background black \
  -append "$root/docs/screenshot.png"
rm -rf "$shots"
keys Escape 2>/dev/null || true  # the window goes with the press
wait "$pid" || true
echo "wrote docs/screenshot.png"
