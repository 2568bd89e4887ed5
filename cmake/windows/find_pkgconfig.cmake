# Included after OpenCV's own project(): OpenCV looks for pkg-config on
# Unix targets only, and finds the FFmpeg built for Windows through it.
find_package(PkgConfig QUIET)
