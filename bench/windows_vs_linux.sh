#!/usr/bin/env bash
# The Windows build's speed against the Linux build's, on the same files
# and the same cores: the speed benchmark's 1080p pair in the window, run
# by each build in turn (the Windows one under wine), on all cores and on
# two, ROUNDS times each (3 by default), alternating so that a slow spell
# of a shared machine falls on both. Prints each run's row, then for each
# core count the best of each build and the Windows build's ratio to the
# Linux build's: decoding alone, the loop without a window, the window;
# last, what a picture costs the Win32 window under wine, the library's way
# and drawn by hand (dualreelscope_draw_bench).
# Makes both builds first, with their benchmarks. The second core count is
# the cores DUALREELSCOPE_BENCH_CORES lists (as taskset -c takes them), by
# default the first two the process may run on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
rounds=${1:-3}
few=${DUALREELSCOPE_BENCH_CORES:-$(python3 - <<'PY'
import os
print(",".join(str(core) for core in sorted(os.sched_getaffinity(0))[:2]))
PY
)}
DUALREELSCOPE_WINDOWS_BENCH=1 scripts/windows/build.sh >/dev/null
scripts/build.sh build >/dev/null
linux=build/bench/dualreelscope_speed_bench
windows=build-windows/dualreelscope_speed_bench.exe
source scripts/windows/wine.sh
clips=$(mktemp -d)
stop() {
  stop_wine
  rm -rf "$clips"
  kill "${xvfb_pid:-}" 2>/dev/null || true
}
trap stop EXIT
start_wine

read -r index first second codec < <("$linux" --only "1080p+1080p view3" --write "$clips")
results="$clips/results"
for cores in "" "taskset -c $few"; do
  label=all
  [ -n "$cores" ] && label=two
  for ((round = 1; round <= rounds; round++)); do
    # shellcheck disable=SC2086 # the core list is words of a command
    row=$($cores "$linux" --case "$index" "$first" "$second" "$codec" 2>/dev/null)
    echo "linux   $row"
    echo "linux $label $row" >>"$results"
    # shellcheck disable=SC2086
    row=$($cores "$wine" "$windows" --case "$index" "Z:$first" "Z:$second" "$codec" | tr -d '\r')
    # Its memory is not read under wine: the last column is left out.
    row=${row% *}
    echo "windows $row"
    echo "windows $label $row" >>"$results"
  done
done

# A result: build, cores, then the row: pair (two words), codec, cpu,
# decode, no-win, ratio, window, ...
awk '
  { key = $1 " " $2; decode = $7; pass = $8; window = $10
    if (decode > bestDecode[key]) bestDecode[key] = decode
    if (pass > bestPass[key]) bestPass[key] = pass
    if (window > bestWindow[key]) bestWindow[key] = window }
  END {
    printf "%-6s %10s %10s %10s\n", "cores", "decode", "no-win", "window"
    for (i = 1; i <= 2; i++) {
      cores = (i == 1) ? "all" : "two"
      printf "%-6s %10.2f %10.2f %10.2f   windows / linux (best of each)\n", cores,
        bestDecode["windows " cores] / bestDecode["linux " cores],
        bestPass["windows " cores] / bestPass["linux " cores],
        bestWindow["windows " cores] / bestWindow["linux " cores]
    }
  }' "$results"
"$wine" build-windows/dualreelscope_draw_bench.exe | tr -d '\r'
