#pragma once
// The colour tags each frame of a pair is shown by, chosen from both
// frames' own and the command line's (see chooseTags): the screen's
// conversions and p's saved frames take them; the metrics go by the coded
// samples and take none.

#include <array>
#include <string>

#include "frame/frame.h"
#include "frame/tag_choice.h"
#include "player/intent.h"

namespace drs {

// Both frames, each converted by the tags chosen for it beside the other.
std::array<Frame, kVideos> inChosenColours(const Frame& first,
                                           const Frame& second,
                                           const PairTagSettings& settings);

// The label's words for one frame's colours, and where its tags came from:
// "yuv420p BT.709 limited (from the other)". Empty for a frame the
// converter does not take (a picture from the capture).
std::string chosenColoursText(const Frame& first, const Frame& second,
                              const PairTagSettings& settings,
                              std::size_t video);

}  // namespace drs
