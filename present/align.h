#pragma once
// Brings the displayed pair to one common size, so that one rectangle can be
// cut from both frames and the slots line up.

#include "player/state.h"

namespace drs {

// Sets commonWidth and commonHeight (the larger of each dimension) and
// replaces each frame with its version at that size: stretched in Scale,
// centred on a black canvas in Crop. A frame that already has the common
// size is left as it is.
void alignFrames(PlayerState& state);

// The larger of each dimension of the two frames.
cv::Size commonSize(const cv::Mat& frame1, const cv::Mat& frame2);

// One frame brought to the common size as `fitMode` does it, into
// `aligned`; false, with nothing written, where the frame already has that
// size. `aligned` must not share the frame's pixels.
bool alignTo(int fitMode, const cv::Mat& frame, cv::Mat& aligned,
             cv::Size common);

}  // namespace drs
