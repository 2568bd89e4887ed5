#pragma once
// Lays the shown rectangle of both frames out into the picture the window
// shows, in the layout of the current view.

#include <opencv2/core.hpp>

#include "player/state.h"

namespace drs {

// Recreates display for viewMode (keeping its memory while size and type
// stay) and fills it; a view outside 1 to 4 leaves display as it was.
// Where the screen shows pictures at another size, the display is composed
// at that size: both slots scaled alike, any odd pixel left over black.
void composeView(PlayerState& state);

// The composition composeView would make of the state as it stands; asks
// the screen for the size it shows, so only on the window's thread.
Composition compositionFor(const PlayerState& state);

// Fills display as `how` says from two frames at the common size; in the
// views of both, slot1 and slot2 become the frames' places in it.
void composeFrames(const Composition& how, const cv::Mat& frame1,
                   const cv::Mat& frame2, cv::Mat& display, cv::Mat& slot1,
                   cv::Mat& slot2);

bool operator==(const Composition& a, const Composition& b);

// Copies source into destination, scaled to its size where the sizes
// differ, and converted to destination's 8-bit type (grey to colour, other
// depths scaled) where the types differ.
void placeInto(const cv::Mat& source, cv::Mat& destination);

}  // namespace drs
