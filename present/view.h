#pragma once
// What the viewer chooses about the picture, and the composition that it
// gives: the vocabulary that alignment, the zoom window and the layouts
// share with the player.

#include <opencv2/core.hpp>

#include "frame/tonemap.h"

namespace drs {

enum ViewMode : int {
  First = 1,
  Second = 2,
  Horizontal = 3,
  Vertical = 4,
  Difference = 5,  // the second less the first, amplified, on mid grey
  Split = 6,       // the first before a divider, the second after it
};
enum FitMode : int { Scale = 1, Crop = 2 };

// What a composed picture depends on besides the two frames.
struct Composition {
  int viewMode = 0;
  cv::Rect viewRect;    // of each frame, at the common size
  int fitMode = Scale;  // how each frame is brought to the common size
  cv::Size common;
  cv::Size shown;  // the picture's size
  cv::Size slot;   // each frame's place in it, in the views of both
  int gain = 1;    // of the difference view
  // Of the split view: where its divider stands, as a share of the
  // picture's width (height, where it lies across the picture).
  float splitAt = 0.5F;
  bool splitAcross = false;
  // Both videos' way to the screen: through linear light, or as coded.
  // The difference view compares the coded values whatever this says.
  Rendering rendering;
};

bool operator==(const Composition& a, const Composition& b);

}  // namespace drs
