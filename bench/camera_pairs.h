#pragma once
// The heavier pairs that mpv was found ahead on: ten seconds of FFmpeg's
// testsrc2 with grain, the second with more grain, its hue turned and a
// lower quality, coded at x264's (or x265's, 10-bit) fastest preset, as a
// camera and a re-encode of its footage would be. Ours is timed as a user
// would read it, from the status line at the fastest speed (its last 100
// frame rates); mpv by a script of its own from its first picture to its
// end, over 240 pairs.

#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace drs::bench {

struct CameraPair {
  const char* name;
  cv::Size size;
  int fps;
  bool hevc;          // x265 Main10, else x264 8-bit
  const char* cores;  // as taskset -c takes them: each pair's own
};
const std::vector<CameraPair>& cameraPairs();

struct CameraClips {
  std::string first;
  std::string second;
};
// Both clips written into `dir` by the ffmpeg command; empty paths where
// it failed.
CameraClips writeCameraClips(const std::string& dir, const CameraPair& pair);

// The last `count` frame rates of the status lines printed: their mean,
// as a user would average what the line shows, and the rate over the same
// frames (their count over the time they took), which the mean overstates
// where the pairs come unevenly.
struct StatusRates {
  double meanOfRates = 0.0;
  double overFrames = 0.0;
};
StatusRates lastRates(const std::string& printed, std::size_t count);

// mpv's pairs a second for both clips side by side in a window of that
// size, through its X11 output as fast as it goes; 0 where it does not
// run. `scratch` is a folder for its script and what it writes.
double mpvTimedRate(const CameraClips& clips, cv::Size window,
                    const std::string& scratch);

// Ours against mpv on the pair, in turns in this process (which runs on
// the pair's cores, as mpv then does): prints a line of both rates.
int runCameraPair(const CameraPair& pair, const CameraClips& clips,
                  const std::string& scratch);

// Each pair whose name holds `only`, its clips written into `dir` (pairs
// of one name share them), in a process of its own on the pair's cores:
// `self --camera INDEX FIRST SECOND`, which runCameraCase carries out.
void runCameraPairs(const std::string& self, const std::string& dir,
                    const std::string& only);
int runCameraCase(const std::string& index, const std::string& first,
                  const std::string& second);

}  // namespace drs::bench
