#!/usr/bin/env bash
# Builds the Debian package in the build folder given, checks its manual
# page, unpacks it into a folder of its own, and plays two generated clips
# with the program installed there until its first status line; then Esc
# must end it with status 0. Needs an X display; exits 77 (skipped)
# without one.
set -euo pipefail
build=$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 77; }

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

rm -f "$build"/dualreelscope_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.txt") || { cat "$work/cpack.txt"; exit 1; }
deb=$(ls "$build"/dualreelscope_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -q libopencv-videoio || { echo "no dependencies found"; exit 1; }
# Its dependencies are all to be had here.
apt-get install --simulate "$deb" >"$work/apt.txt" || { cat "$work/apt.txt"; exit 1; }

dpkg-deb -x "$deb" "$work/root"
program="$work/root/usr/bin/dualreelscope"
manual="$work/root/usr/share/man/man1/dualreelscope.1"
[ -x "$program" ] && [ -s "$manual" ] || { echo "program or manual page missing"; exit 1; }
groff -man -ww -z "$manual" 2>"$work/groff.txt"
[ ! -s "$work/groff.txt" ] || { cat "$work/groff.txt"; exit 1; }

for name in a b; do
  ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25 \
    -frames:v 250 -c:v mjpeg "$work/$name.avi"
done
"$program" "$work/a.avi" "$work/b.avi" >"$work/out.txt" 2>"$work/err.txt" </dev/null &
pid=$!
for _ in $(seq 300); do
  grep -q "percent: " "$work/out.txt" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -q "percent: " "$work/out.txt" || { echo "no status line"; cat "$work/err.txt"; exit 1; }
window=$(xdotool search --onlyvisible --pid "$pid" | head -n 1)
# The program ends on the key's press, at once: the window may be gone
# before xdotool sends the key's release, which it then reports. Under a
# window manager the key went through the X server's test extension and
# then stays down, its repeats ending every window that opens after it:
# it is let go here.
xdotool key --window "$window" Escape 2>/dev/null || true
xdotool keyup Escape
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { echo "exit status $status"; cat "$work/err.txt"; exit 1; }
echo "the installed program played and ended on Esc"
