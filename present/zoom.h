#pragma once
// Turns the zoom factor and the pan centre into the rectangle of the aligned
// pair that is shown, held inside the picture.

#include <opencv2/core.hpp>

#include "present/view.h"

namespace drs {

constexpr double kZoomThreshold = 1.001;  // up to here the whole picture

// The shown rectangle within a picture of the common size; when it had to
// be held at an edge, the centre moves to the centre of the held rectangle.
cv::Rect computeViewRect(cv::Size common, double zoom, float& centerX,
                         float& centerY);

// The zoom at which one pixel of the first video, `first` in size, is one
// pixel of a slot the size of `how`'s (which keeps its size as the zoom
// changes, in a window): at least 1, and 1 where the picture is empty.
double oneToOneZoom(const Composition& how, cv::Size first);

}  // namespace drs
