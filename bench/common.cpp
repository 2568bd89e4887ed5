#include "bench/common.h"

#include <fstream>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "app/startup.h"

namespace drs::bench {

std::string writeBenchClip(const std::string& stem, fixtures::ClipSpec recipe,
                           std::string& path) {
  recipe.fourcc = "avc1";
  path = stem + ".mp4";
  if (fixtures::writeClip(path, recipe)) return "H.264";
  recipe.fourcc = "MJPG";
  path = stem + ".avi";
  if (fixtures::writeClip(path, recipe)) return "MJPEG";
  return "";
}

bool openInWindow(PlayerState& state, const std::string& path1,
                  const std::string& path2) {
  state.path1 = path1;
  state.path2 = path2;
  state.source1.open(path1, cv::CAP_ANY);
  state.source2.open(path2, cv::CAP_ANY);
  if (!state.source1.isOpened() || !state.source2.isOpened()) return false;
  state.screen = windowScreen();
  state.clock = systemClock();
  prepareState(state);
  createWindow(state.windowTitle);
  return true;
}

namespace {

long statusFieldKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return 0;
}

}  // namespace

long residentKb() { return statusFieldKb("VmRSS:"); }
long peakResidentKb() { return statusFieldKb("VmHWM:"); }

double secondsNow() {
  return static_cast<double>(cv::getTickCount()) / cv::getTickFrequency();
}

}  // namespace drs::bench
