#pragma once
// The pair on screen saved as PNG files, as p asks: the picture as the
// window shows it, then each video's frame whole, at its own size and
// depth.

#include <string>
#include <vector>

#include "player/state.h"

namespace drs {

// The name of a file saved from frame `frame`, "NAME-frame000123.png";
// `copy` above 1 adds "-2", "-3"... for a name already taken.
std::string savedName(const std::string& name, FrameIndex frame, int copy = 1);
// A path's file name without its folder and its last extension, as the
// saved files carry it.
std::string videoName(const std::string& path);

// What a save wrote, in order, and why it stopped where it did not
// write all three.
struct SavedFiles {
  std::vector<std::string> paths;
  std::string failure;
};

// Writes the picture shown and both frames into `folder` (the current
// folder where empty), each under the first name of its series that no
// file has yet: a file is never overwritten.
SavedFiles saveFrames(PlayerState& state, const std::string& folder);
// The console's line for it, ending in a newline.
std::string savedReport(const SavedFiles& saved, const std::string& folder);

}  // namespace drs
