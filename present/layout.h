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

// Copies source into destination, scaled to its size where the sizes
// differ, and converted to destination's 8-bit type (grey to colour, other
// depths scaled) where the types differ.
void placeInto(const cv::Mat& source, cv::Mat& destination);

}  // namespace drs
