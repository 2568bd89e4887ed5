#!/usr/bin/env bash
# Installs what building, playing and testing need, from Debian's packages,
# where it is not there yet.
set -euo pipefail

# openbox (and xprop, from x11-utils, to tell when it is ready) runs the
# tests in a real window under a window manager. GStreamer's plugins are
# there for the tests: with them, the vision library's GStreamer back end
# misbehaves on files it cannot play.
packages=(build-essential cmake pkg-config python3 libopencv-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libgtest-dev libx11-dev qtbase5-dev
          xvfb xdotool imagemagick ffmpeg openbox x11-utils
          gstreamer1.0-plugins-base gstreamer1.0-plugins-good
          groff-base man-db)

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
