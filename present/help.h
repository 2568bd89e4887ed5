#pragma once
// The key table over the picture, as h shows it: large enough to read in
// the smallest window, which grows to hold it while it is shown.

#include <opencv2/core.hpp>

namespace drs {

// The size the table needs.
cv::Size helpSize();

// The table over `behind` (dimmed, at its top left), on a picture as
// large as either of them.
void drawHelp(const cv::Mat& behind, cv::Mat& shown);

}  // namespace drs
