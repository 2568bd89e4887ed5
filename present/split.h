#pragma once
// The split view: one picture, the first video before a divider and the
// second from it on, the same region of both at the same place, so that
// the eye compares across one edge instead of across the screen.

#include <opencv2/core.hpp>

namespace drs {

// Where the divider stands in a picture of `shown` size: the first column
// (the first row, where it lies across) that shows the second video, for
// a place `at` given as a share of the picture's width (height), held
// within the picture.
int dividerAt(cv::Size shown, float at, bool across);

// The share of the picture's width (height) that puts the divider under a
// point of the picture, held within it.
float shareAt(cv::Size shown, cv::Point2f point, bool across);

// The split picture from both videos' pixels as shown, each of the
// picture's size and type: the first before `divider`, the second from it
// on. The divider is drawn over the second's first column (row) at half
// strength, so that the column still shows through it.
void splitPicture(const cv::Mat& first, const cv::Mat& second, int divider,
                  bool across, cv::Mat& display);

}  // namespace drs
