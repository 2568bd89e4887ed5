#!/usr/bin/env bash
# Builds dualreelscope for 64-bit Windows on Debian 12, offline from
# Debian's packages and source packages alone:
#  1. installs the MinGW-w64 cross compiler and the tools it needs;
#  2. once, into a cache folder outside the work tree, FFmpeg (its own
#     decoders and readers for the common video formats, no encoders, no
#     outside libraries, swscale), libpng and OpenCV (core, imgproc,
#     imgcodecs with PNG, videoio, highgui with its Win32 window), all from
#     Debian's sources with Debian's patches; the cache is kept where the
#     folder survives, in a folder named by a digest of these recipes, so
#     that a change to them builds anew beside what work trees with the
#     old recipes still use;
#  3. cross-builds the program and its unit tests with the project's own
#     CMake into build-windows/;
#  4. gathers dualreelscope.exe with every DLL it needs in
#     build-windows/dualreelscope-VERSION-win64/, and zips it with CPack.
# The cache's folder is DUALREELSCOPE_WINDOWS_CACHE, by default
# ~/.cache/dualreelscope-windows. With DUALREELSCOPE_WINDOWS_BENCH=1 the
# speed and drawing benchmarks are built too, into build-windows/ beside
# the libraries.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
caches=${DUALREELSCOPE_WINDOWS_CACHE:-$HOME/.cache/dualreelscope-windows}
build="$root/build-windows"
bench=
[ "${DUALREELSCOPE_WINDOWS_BENCH:-}" = 1 ] && bench=ON
toolchain="$root/cmake/windows/mingw-w64-x86_64.cmake"
jobs=$(nproc)

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
          libz-mingw-w64-dev ninja-build nasm pkg-config dpkg-dev cmake
          wine64 libgtest-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Debian's source packages, through source lists of our own that are taken
# away again, whatever happens: the machine's own Debian entries (its
# mirror, whichever it is), each as the same address of type deb-src.
source_list=/etc/apt/sources.list.d/dualreelscope-windows-src.sources
source_lines=/etc/apt/sources.list.d/dualreelscope-windows-src.list
remove_source_list() {
  [ -f "$source_list" ] || [ -f "$source_lines" ] || return 0
  "${as_root[@]}" rm -f "$source_list" "$source_lines"
  "${as_root[@]}" apt-get update -qq || true
}
# The suites of this release alone: other entries (a vendor's own) need
# not offer sources.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
suite_pattern="^${codename}(-updates|-security|-backports)?\$"
# deb822 stanzas of type deb, as deb-src, with this release's suites.
derived_stanzas() {
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && [ "$file" != "$source_list" ] || continue
    awk -v pattern="$suite_pattern" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && suites != "" && uris != "") {
          print "Types: deb-src"; print "URIs: " uris; print "Suites: " suites
          if (components != "") print "Components: " components
          if (signed != "") print "Signed-By: " signed
          if (enabled != "") print "Enabled: " enabled
          print ""
        }
        types = uris = suites = components = signed = enabled = ""
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      {
        key = $1; sub(/:$/, "", key); $1 = ""; sub(/^ /, "")
        if (key == "Types") types = $0
        else if (key == "URIs") uris = $0
        else if (key == "Components") components = $0
        else if (key == "Signed-By") signed = $0
        else if (key == "Enabled") enabled = $0
        else if (key == "Suites") {
          n = split($0, all, " ")
          for (i = 1; i <= n; i++) if (all[i] ~ pattern) suites = suites (suites == "" ? "" : " ") all[i]
        }
      }
      END { flush() }' "$file"
  done
}
# One-line entries (sources.list and *.list) of type deb, as deb-src.
derived_lines() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && [ "$file" != "$source_lines" ] || continue
    awk -v pattern="$suite_pattern" '
      $1 != "deb" { next }
      {
        i = 2
        if ($2 ~ /^\[/) { while ($i !~ /\]$/ && i < NF) i++; i++ }
        if ($(i + 1) !~ pattern) next
        $1 = "deb-src"; print
      }' "$file"
  done
}
fetch_sources() {
  trap remove_source_list EXIT
  derived_stanzas | "${as_root[@]}" tee "$source_list" >/dev/null
  derived_lines | "${as_root[@]}" tee "$source_lines" >/dev/null
  if ! [ -s "$source_list" ] && ! [ -s "$source_lines" ]; then
    echo "no Debian entries of type deb for $codename in the machine's apt sources" >&2
    exit 1
  fi
  "${as_root[@]}" apt-get update -qq
  (cd "$cache/src" && apt-get source -qq --download-only ffmpeg opencv libpng1.6)
  remove_source_list
  trap - EXIT
}

# Unpacked with Debian's patches applied: OpenCV's build with FFmpeg 5
# needs one of them.
unpack_sources() {
  (cd "$cache/src" && for dsc in ffmpeg_*.dsc opencv_*.dsc libpng1.6_*.dsc; do
     dpkg-source --no-check -x "$dsc" >/dev/null
   done)
}

failed() {
  tail -n 40 "$1" >&2
  echo "failed: the whole log is $1" >&2
  exit 1
}

# FFmpeg's own decoders for what is compared most (no outside libraries:
# Debian's sources build these alone), and the containers they come in;
# still pictures open through FFmpeg too, as one frame each.
ffmpeg_decoders=h264,hevc,mpeg4,mpeg2video,mpeg1video,mjpeg,vp8,vp9,prores
ffmpeg_decoders+=,ffv1,dnxhd,huffyuv,utvideo,rawvideo,png,bmp,tiff,webp
ffmpeg_demuxers=avi,mov,matroska,mpegts,mpegps,h264,hevc,m4v,mpegvideo,ivf
ffmpeg_demuxers+=,yuv4mpegpipe,mjpeg,image2
ffmpeg_parsers=h264,hevc,mpeg4video,mpegvideo,mjpeg,vp8,vp9,dnxhd,png

build_ffmpeg() {
  local source
  source=$(find "$cache/src" -maxdepth 1 -type d -name 'ffmpeg-*' | head -n 1)
  (cd "$source" && ./configure --prefix="$cache/ffmpeg" \
      --target-os=mingw32 --arch=x86_64 --enable-cross-compile \
      --cross-prefix=x86_64-w64-mingw32- \
      --cc=x86_64-w64-mingw32-gcc-posix --cxx=x86_64-w64-mingw32-g++-posix \
      --pkg-config=pkg-config --disable-everything --disable-programs \
      --disable-doc --disable-debug --enable-shared --disable-static \
      --disable-avdevice --disable-avfilter --disable-postproc \
      --disable-swresample --disable-network \
      --enable-decoder="$ffmpeg_decoders" --enable-demuxer="$ffmpeg_demuxers" \
      --enable-parser="$ffmpeg_parsers" \
      --enable-bsf=h264_mp4toannexb,hevc_mp4toannexb \
      --enable-protocol=file --enable-swscale &&
    make -j "$jobs" && make install) >"$cache/ffmpeg.log" 2>&1 ||
    failed "$cache/ffmpeg.log"
}

# libpng for OpenCV's PNG codec, linked into it (no DLL of its own), with
# the MinGW zlib that OpenCV takes too. Debian's OpenCV sources come
# without the copies of libpng and zlib that OpenCV would build itself.
build_libpng() {
  local source
  source=$(find "$cache/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
  cmake -S "$source" -B "$cache/build-libpng" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$cache/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON >"$cache/libpng.log" 2>&1 &&
    ninja -C "$cache/build-libpng" -j "$jobs" install >>"$cache/libpng.log" 2>&1 ||
    failed "$cache/libpng.log"
}

build_opencv() {
  local source
  source=$(find "$cache/src" -maxdepth 1 -type d -name 'opencv-*' | head -n 1)
  # OpenCV finds the FFmpeg built for Windows through pkg-config, which it
  # looks for on Unix targets only: find_pkgconfig.cmake looks for it.
  # Its CMake probes for threads on Unix only too: told of winpthreads,
  # its pictures are resized and converted on all cores, as on Linux.
  PKG_CONFIG_LIBDIR="$cache/ffmpeg/lib/pkgconfig" \
  DUALREELSCOPE_WINDOWS_ROOT="$cache/ffmpeg;$cache/libpng" \
  cmake -S "$source" -B "$cache/build-opencv" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_PROJECT_INCLUDE="$root/cmake/windows/find_pkgconfig.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$cache/opencv" \
    -DBUILD_LIST=core,imgproc,highgui,videoio -DBUILD_SHARED_LIBS=ON \
    -DWITH_WIN32UI=ON -DWITH_QT=OFF -DWITH_GTK=OFF -DWITH_IPP=OFF \
    -DWITH_ITT=OFF -DWITH_OPENCL=OFF -DWITH_PROTOBUF=OFF -DWITH_QUIRC=OFF \
    -DWITH_ADE=OFF -DWITH_MSMF=OFF -DWITH_DSHOW=OFF -DWITH_OBSENSOR=OFF \
    -DWITH_FFMPEG=ON -DOPENCV_FFMPEG_SKIP_DOWNLOAD=ON -DWITH_GSTREAMER=OFF \
    -DHAVE_PTHREAD=1 -DWITH_PTHREADS_PF=ON \
    -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_opencv_apps=OFF -DBUILD_JAVA=OFF -DBUILD_opencv_python3=OFF \
    -DWITH_EIGEN=OFF -DWITH_LAPACK=OFF -DBUILD_ZLIB=OFF -DWITH_JPEG=OFF \
    -DWITH_PNG=ON -DBUILD_PNG=OFF -DWITH_TIFF=OFF -DWITH_WEBP=OFF -DWITH_OPENJPEG=OFF \
    -DWITH_JASPER=OFF -DWITH_OPENEXR=OFF -DWITH_VTK=OFF -DWITH_1394=OFF \
    -DWITH_IMGCODEC_HDR=OFF -DWITH_IMGCODEC_SUNRASTER=OFF \
    -DWITH_IMGCODEC_PXM=OFF -DWITH_IMGCODEC_PFM=OFF \
    -DOPENCV_GENERATE_PKGCONFIG=OFF -DCV_TRACE=OFF >"$cache/opencv.log" 2>&1 &&
    ninja -C "$cache/build-opencv" -j "$jobs" >>"$cache/opencv.log" 2>&1 &&
    ninja -C "$cache/build-opencv" install >>"$cache/opencv.log" 2>&1 ||
    failed "$cache/opencv.log"
}

# The cache holds what these recipes made, in a folder of their own: named
# by a digest of every step and file that goes into it, so that a change to
# any of them builds anew, and work trees on older recipes keep theirs. One
# build at a time makes each folder; the others wait for it.
recipe=$({ declare -f fetch_sources derived_stanzas derived_lines \
             unpack_sources build_ffmpeg build_libpng build_opencv
          echo "$ffmpeg_decoders $ffmpeg_demuxers $ffmpeg_parsers"
          cat "$toolchain" "$root/cmake/windows/find_pkgconfig.cmake"; } |
        sha256sum | cut -c1-16)
cache="$caches/$recipe"
mkdir -p "$caches"
exec {cache_lock}>"$cache.lock"
flock "$cache_lock"
if [ "$(cat "$cache/ready" 2>/dev/null)" != "$recipe" ]; then
  echo "building FFmpeg, libpng and OpenCV for Windows into $cache (once) ..."
  rm -rf "$cache"
  mkdir -p "$cache/src"
  fetch_sources
  unpack_sources
  build_ffmpeg
  build_libpng
  build_opencv
  echo "$recipe" >"$cache/ready"
fi
flock -u "$cache_lock"

opencv_dir=$(dirname "$(find "$cache/opencv" -name OpenCVConfig.cmake | head -n 1)")
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
# The libraries the program needs beside it, without their symbol tables:
# a third of the size, for a download.
mkdir -p "$build/dlls"
for dll in "$cache"/opencv/bin/*.dll "$cache"/ffmpeg/bin/*.dll \
           "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" \
           /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll \
           /usr/x86_64-w64-mingw32/lib/zlib1.dll; do
  x86_64-w64-mingw32-strip --strip-unneeded -o "$build/dlls/$(basename "$dll")" "$dll"
done
dlls=("$build"/dlls/*.dll)
# pkg-config finds the FFmpeg built for Windows, never the machine's own.
PKG_CONFIG_LIBDIR="$cache/ffmpeg/lib/pkgconfig" \
DUALREELSCOPE_WINDOWS_ROOT="$cache/ffmpeg;$cache/opencv" \
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DOpenCV_DIR="$opencv_dir" \
  -DDUALREELSCOPE_BENCH="${bench:-OFF}" -DDUALREELSCOPE_GTEST_SOURCE_DIR=/usr/src/googletest \
  -DDUALREELSCOPE_WINDOWS_DLLS="$(IFS=';'; echo "${dlls[*]}")" >/dev/null
targets=(dualreelscope dualreelscope_tests)
[ -n "${bench:-}" ] && targets+=(dualreelscope_speed_bench dualreelscope_draw_bench)
ninja -C "$build" -j "$jobs" "${targets[@]}" >"$build/build.log" 2>&1 ||
  failed "$build/build.log"

version=$(sed -n 's/^project(dualreelscope VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
folder="$build/dualreelscope-$version-win64"
rm -rf "$folder"
cmake --install "$build" --prefix "$folder" --strip >/dev/null
# The unit tests run beside the program's own libraries.
cp "$build/tests/dualreelscope_tests.exe" "$build/"
[ -n "${bench:-}" ] && cp "$build"/bench/dualreelscope_{speed,draw}_bench.exe "$build/"
for dll in "${dlls[@]}"; do cp "$dll" "$build/"; done
(cd "$build" && cpack -G ZIP >/dev/null)
echo "Windows build: $folder"
echo "download: $(ls "$build"/dualreelscope-*-win64.zip)"
