#!/usr/bin/env bash
# Tests the Windows build under wine, on a virtual X display when there is
# none: first the unit tests, cross-built and run under wine; then the
# end-to-end tests, built for this machine, driving dualreelscope.exe in
# its real window with real keys.
# Makes the Windows build first (scripts/windows/build.sh), and the Linux
# build of the end-to-end tests (scripts/build.sh build).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
scripts/windows/build.sh
scripts/setup.sh
scripts/build.sh build >/dev/null

version=$(sed -n 's/^project(dualreelscope VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
program="$root/build-windows/dualreelscope-$version-win64/dualreelscope.exe"
source scripts/windows/wine.sh
trap 'stop_wine; stop_test_displays' EXIT
start_wine
echo "wine: $("$wine" --version)"

# The unit tests, their media and references from the same tests run here
# first: under wine there is no ffmpeg tool, and the Windows FFmpeg decodes
# only. Here every run of the tool (and every clip the vision library
# writes) is kept, with what it printed and the files it wrote, in
# build-windows/tool-runs; under wine the same calls give them back
# (tests/fixtures/recorded.h), so that both run on the same bytes.
runs="$root/build-windows/tool-runs"
rm -rf "$runs"
mkdir -p "$runs"
DUALREELSCOPE_TOOL_RECORD="$runs" build/tests/dualreelscope_tests \
  --gtest_brief=1 >"$runs.log" 2>&1 || { tail -n 40 "$runs.log"; exit 1; }
# The one clip that the library's own MJPEG writer makes has rows of
# blocks left short, which FFmpeg reports for every frame: kept quiet.
(cd build-windows && OPENCV_FFMPEG_LOGLEVEL=-8 DUALREELSCOPE_TOOL_REPLAY="Z:$runs" \
   "$wine" dualreelscope_tests.exe --gtest_brief=1)

# The program's console, window, keys and exit status, and its answers to
# bad input, all as on Linux.
export DUALREELSCOPE_LAUNCHER="$wine" DUALREELSCOPE_PROGRAM="$program"
for suite in dualreelscope_e2e dualreelscope_e2e_more dualreelscope_bad_input; do
  build/tests/$suite --gtest_brief=1
done
# Files that do not open are tried many times over on Linux, whose
# library's loader once raced; here once each would take minutes.
build/tests/dualreelscope_refusals --gtest_brief=1 \
  --gtest_filter='UnknownOptions.*:BatchRun.*'
