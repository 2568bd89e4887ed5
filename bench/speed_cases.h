#pragma once
// The pairs the speed benchmark plays: their sizes, and the view, fit and
// zoom each is shown in.

#include <opencv2/core.hpp>
#include <vector>

namespace drs::bench {

struct SpeedCase {
  const char* name;
  cv::Size first;
  cv::Size second;
  int view;
  int fit;
  double zoom;
  bool labels = false;
  bool hevc = false;  // the clips made HEVC Main10, as cameras deliver 4K
};

extern const std::vector<SpeedCase> kSpeedCases;

}  // namespace drs::bench
