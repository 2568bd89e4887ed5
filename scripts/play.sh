#!/usr/bin/env bash
# Installs what is missing, builds what playing needs (the program and the
# demo writer), and plays two videos: the ones given, or a generated demo
# pair (one scene as a source and a small, rough encode) in demo/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
DUALREELSCOPE_TARGETS="dualreelscope dualreelscope_demo_clips" \
  "$root/scripts/build.sh" "$root/build"
if [ $# -eq 0 ]; then
  mkdir -p "$root/demo"
  if [ ! -s "$root/demo/source.avi" ] || [ ! -s "$root/demo/encode.avi" ]; then
    echo "writing the demo pair into demo/ ..."
    "$root/build/dualreelscope_demo_clips" "$root/demo/source.avi" "$root/demo/encode.avi"
  fi
  set -- "$root/demo/source.avi" "$root/demo/encode.avi"
fi
# Run from where it was called, so that relative paths mean what they say.
exec "$root/build/dualreelscope" "$@"
