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
trap 'stop_wine; kill "${xvfb_pid:-}" 2>/dev/null || true' EXIT
start_wine
echo "wine: $("$wine" --version)"

# The unit tests, but those whose files are made with the ffmpeg command or
# with an encoder (the Windows FFmpeg decodes only): MJPEG clips there come
# from the library's own writer. That writer leaves the last, half-height
# row of blocks short in some frames, which FFmpeg reports for each one:
# the tests read the index cells above it, so they are kept quiet.
needs_encoders='*Rotation*:*DamagedReel*:*H_264_in_TS:*raw_H_264'
needs_encoders+=':*Matroska_from_a_pipe:*inexact_seeks:*ReelKinds*/mpg2*:Psnr.*:*B_frames*'
needs_encoders+=':*GappedTimes*:*variable_rate*:*CountsTheVideosOwnFrames*:*PicturesChangeSize*:*DamagedStream*:Tags/Colours.*:VariableRate.*:FrameTimes.*:Formats/Converted.*:DecodedFrame.*:DecodedPair.*:SaveTest.*:SharpColour.*:Codings/Samples.*:Pairs/Metrics.*:Batch.*:Pass.*:Depths/ChromaEdges.*:*Numbering*:StartPlace.ASecondsStartGoesByTheFilesOwnTimes'
(cd build-windows && OPENCV_FFMPEG_LOGLEVEL=-8 "$wine" dualreelscope_tests.exe \
   --gtest_filter="-$needs_encoders" --gtest_brief=1)

# The program's console, window, keys and exit status, and its answers to
# bad input, all as on Linux.
export DUALREELSCOPE_LAUNCHER="$wine" DUALREELSCOPE_PROGRAM="$program"
for suite in dualreelscope_e2e dualreelscope_bad_input; do
  build/tests/$suite --gtest_brief=1
done
# Files that do not open are tried many times over on Linux, whose
# library's loader once raced; here once each would take minutes.
build/tests/dualreelscope_refusals --gtest_brief=1 \
  --gtest_filter='UnknownOptions.*:BatchRun.*'
