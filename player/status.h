#pragma once
// The console status line: progress through the first video and the rate
// at which pictures are shown.

#include <string>

#include "player/state.h"

namespace drs {

// The line as printed, carriage return first. An unknown frame count or a
// zero interval gives 0.00 rather than "nan" or "inf", and the percentage
// stays within 0 to 100.
std::string formatStatus(double framePosition, double frameCount,
                         double intervalMs);

// Writes the status line for the pass that just ended and flushes it, since
// a line without a newline would otherwise wait in the stream's buffer.
void printStatus(PlayerState& state);

}  // namespace drs
