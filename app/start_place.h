#pragma once
// Where --start= places the pair before anything is shown, and the word
// for a start past the first video's end.

#include <iosfwd>

#include "app/startup.h"
#include "player/state.h"

namespace drs {

// Paused at the place --start= gives, the second paired with the first: a
// time is the first video's frame nearest it, by its own times. False,
// with the message on `out`, where the first video has no such frame.
bool placeStart(PlayerState& state, const StartPlace& place, std::ostream& out);

// The message for a start past the first video's `length` frames; the
// time of its last frame is told where the start was a time and it is
// known.
std::string startPastTheEnd(FrameIndex length,
                            std::optional<double> lastFrameMs);

}  // namespace drs
