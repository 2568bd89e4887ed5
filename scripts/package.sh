#!/usr/bin/env bash
# Installs what building needs, builds the program, makes its Debian
# package (build-package/dualreelscope_VERSION_ARCH.deb) and installs that with
# apt-get, through sudo when not run as root. --no-install only makes it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# A folder of its own without the tests and benchmarks, which the package
# would otherwise build first.
dir="$root/build-package"
"$root/scripts/build.sh" "$dir" -DDUALREELSCOPE_TESTS=OFF -DDUALREELSCOPE_BENCH=OFF
rm -f "$dir"/dualreelscope_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/dualreelscope_*.deb)
echo "made $deb"
[ "${1:-}" = "--no-install" ] && exit 0
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get install -y "$deb"
