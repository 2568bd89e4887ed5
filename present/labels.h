#pragma once
// Lines of text in a band of their own below the picture, so that they
// never cover a pixel of the videos.

#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace drs {

// Rows of the band: three lines of text and a margin.
constexpr int kLabelRows = 64;

// The picture with the band below it, the lines written in it in light
// grey on black; lines past the third, and text past the picture's width,
// are cut off.
void addLabels(const cv::Mat& picture, const std::vector<std::string>& lines,
               cv::Mat& labelled);

}  // namespace drs
