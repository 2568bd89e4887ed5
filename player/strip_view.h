#pragma once
// The strip as the player fills it in: what the pass has measured, the
// pair on screen, the time axis by the first video's rate, the marks of
// the match and of damage, and the pair under the pointer.

#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "measure/match_map.h"
#include "player/state.h"
#include "present/strip.h"

namespace drs {

// Where the strip starts down the picture shown.
int stripTop(const PlayerState& state);
// The strip's column under the pointer, where it is over the strip.
std::optional<int> columnUnderPointer(const PlayerState& state);
// The legend's words for the pass as it stands.
std::string legendOf(const PlayerState& state,
                     const std::vector<StripMark>& marks);
// Everything the strip of `width` columns shows now; the match's drops
// and repeats marked where `matches` is given.
StripDrawing stripDrawingOf(const PlayerState& state, int width,
                            const MatchMap* matches);

}  // namespace drs
