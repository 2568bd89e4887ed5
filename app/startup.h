#pragma once
// Start-up: the options read, the paths asked for, both videos opened and
// the window with them, and the run chosen: the player's loop or the
// batch's rows.

#include <iosfwd>
#include <opencv2/core/utility.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "player/state.h"
#include "reel/reader.h"

namespace drs {


constexpr int kExitOk = 0;
constexpr int kExitFailure = -1;
constexpr float kCentre = 0.5F;  // the middle of the picture

std::string buildWindowTitle(const std::string& path1,
                             const std::string& path2);

// What the process sets up before it opens a video, as playing asks:
// the library's threads sized to the cores allowed, fine waits, and the
// heaps' large blocks given back to the system when freed. The benchmarks
// start this way too, so that they measure what the program runs.
void readyForPlayback();

// A path from the command line, else one word asked for on the console;
// empty at the end of input.
std::string obtainPath(const std::optional<std::string>& given,
                       const std::string& prompt, std::istream& in,
                       std::ostream& out);

// Fills everything but the videos and paths, which must be open already.
void prepareState(PlayerState& state);

// The whole program: returns the exit status.
int runDualreelscope(int argc, const char* const* argv, std::istream& in,
                     std::ostream& out);

}  // namespace drs
