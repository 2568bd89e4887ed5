#!/usr/bin/env bash
# Installs what is missing, builds, and plays two videos: the ones given, or
# a generated demo pair (one scene as a source and a small, rough encode).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
if [ $# -eq 0 ]; then
  mkdir -p demo
  if [ ! -s demo/source.avi ] || [ ! -s demo/encode.avi ]; then
    echo "writing the demo pair into demo/ ..."
    build/dualreelscope_demo_clips demo/source.avi demo/encode.avi
  fi
  set -- demo/source.avi demo/encode.avi
fi
exec build/dualreelscope "$@"
