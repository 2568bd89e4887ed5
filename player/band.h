#pragma once
// The band of labels below the pictures: each video's line, the settings'
// line and the figures' lines, laid out for the picture composed.

#include <cstddef>
#include <string>

#include "player/state.h"

namespace drs {

// A path's file name, without its folder.
std::string fileName(const std::string& path);
// A video's line of the labels: its number, file name, frame number
// (from 0, as ffmpeg numbers frames), time and colours.
std::string videoLine(const PlayerState& state, std::size_t video);
// The band of labels laid out for the picture composed, where they are
// on; true where it needs more rows than the window was sized for, and
// the picture must be prepared again.
bool layLabels(PlayerState& state);

}  // namespace drs
