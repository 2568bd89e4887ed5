#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, the ones in a real
# window included (on a virtual X display when there is no display).
# DUALREELSCOPE_SANITIZE=1 builds and tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/; DUALREELSCOPE_TSAN=1 runs
# the tests of the videos' threads under ThreadSanitizer in build-tsan/.
# The plain run shows its windows under a window manager (openbox), the
# sanitizer run without one, so that both kinds of desktop are tried;
# DUALREELSCOPE_WM chooses otherwise (empty: none).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -n "${DUALREELSCOPE_TSAN:-}" ]; then
  scripts/build.sh build-tsan -DDUALREELSCOPE_TSAN=ON -DDUALREELSCOPE_BENCH=OFF
  export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp"
  ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" \
    -R 'RowBands|BesideThread|LightRows|FrameStore|SamePicture|Reel|DecoderBuffers|Walk|Loop|GappedTimes|Numbering|Storm|StartPlace|FrameTimes|Pass\.|Batch\.|PairSource|TwoRates|MatchedRows|AlignPassTest|AlignFiles|PairRun'
  exit 0
fi
if [ -n "${DUALREELSCOPE_SANITIZE:-}" ]; then
  dir=build-sanitize
  scripts/build.sh "$dir" -DDUALREELSCOPE_SANITIZE=ON -DDUALREELSCOPE_BENCH=OFF
  # Full stacks, so that leaks inside camera libraries probed on open can be
  # told from ours.
  export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  dir=build
  scripts/build.sh "$dir"
  export DUALREELSCOPE_WM=${DUALREELSCOPE_WM-openbox}
fi
source scripts/xvfb.sh
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
