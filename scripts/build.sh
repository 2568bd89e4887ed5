#!/usr/bin/env bash
# Builds into the folder given (build/ by default); further arguments go to
# CMake. DUALREELSCOPE_TARGETS names the targets to build where not all.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for target in ${DUALREELSCOPE_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
