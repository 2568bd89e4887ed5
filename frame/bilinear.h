#pragma once
// Bilinear resizing of 8-bit BGR pictures, the last step of bringing a
// converted frame to the size shown. The vision library's own takes each
// source row across before blending rows, with a load per channel pair
// (a seventh of a playing pair's processor time at two cores); this one
// blends the two rows first, on whole rows at once, and takes across only
// the rows shown, a pixel per vector.

#include <opencv2/core.hpp>

#include "frame/row_bands.h"

namespace drs {

// destination, already of its size and of type CV_8UC3, filled from
// source (CV_8UC3) by bilinear interpolation with the geometry of the
// vision library's INTER_LINEAR: pixel centres mapped onto pixel centres,
// edge pixels repeated beyond the edges. Weights in 1/2048 steps, as the
// library's; a level at most from its result. Where the processor lacks
// SSSE3, the library does it. The rows in bands on `bands`' threads, where
// given.
void resizeBilinear(const cv::Mat& source, cv::Mat& destination,
                    RowBands* bands = nullptr);

}  // namespace drs
