#!/usr/bin/env bash
# Installs what building, playing and testing need, from Debian's packages,
# where it is not there yet.
set -euo pipefail

packages=(build-essential cmake pkg-config libopencv-dev libgtest-dev libx11-dev
          xvfb xdotool imagemagick ffmpeg)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "installing: ${missing[*]}"
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
