#pragma once
// Brings a pair of frames to one common size, so that one rectangle can be
// cut from both frames and the slots line up.

#include <opencv2/core.hpp>
#include <optional>

#include "present/view.h"

namespace drs {

// The larger of each dimension of the two frames.
cv::Size commonSize(cv::Size frame1, cv::Size frame2);

// Where Crop places a frame on the canvas of the common size: centred,
// the odd pixel of margin to the right and below.
cv::Point cropOffset(cv::Size frame, cv::Size common);

// A rectangle of the common size mapped back onto a frame's own pixels as
// `fitMode` brings the frame to that size: scaled in Scale, shifted in
// Crop. It may lie between pixels, and in Crop reach past the frame onto
// the margin.
cv::Rect2d onFramePixels(int fitMode, const cv::Rect& rect, cv::Size frame,
                         cv::Size common);

// The pixel of a frame that a point of the common size shows, as
// `fitMode` brings the frame to that size; nothing on Crop's margin.
std::optional<cv::Point> framePixelAt(int fitMode, cv::Point2f at,
                                      cv::Size frame, cv::Size common);

// One frame brought to the common size as `fitMode` does it, into
// `aligned`; false, with nothing written, where the frame already has that
// size. `aligned` must not share the frame's pixels.
bool alignTo(int fitMode, const cv::Mat& frame, cv::Mat& aligned,
             cv::Size common);

// Replaces each frame with its version at the common size, which it
// returns: stretched in Scale, centred on a black canvas in Crop. A frame
// that already has the common size is left as it is; one that does not is
// written into its buffer, which keeps its memory from pair to pair.
cv::Size alignFrames(int fitMode, cv::Mat& frame1, cv::Mat& frame2,
                     cv::Mat& buffer1, cv::Mat& buffer2);

}  // namespace drs
