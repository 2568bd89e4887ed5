#pragma once
// The playback loop: one pass per shown picture, until Esc or a missing
// frame ends it.

#include "player/state.h"

namespace drs {

// Runs passes until Esc is pressed or a current frame is empty.
void runPlayer(PlayerState& state);

// One pass; false when the loop ends.
bool runPass(PlayerState& state);

// Reads the next frame of the first video and, only if that succeeds, of
// the second, into the read buffers. True only when both reads succeed.
bool readPair(PlayerState& state);

struct PairRead {
  bool first = false;
  bool second = false;
};

// Reads the next frame of both videos at the same time, each on a thread
// of its own, into the read buffers. Unlike readPair, the second video is
// read even where the first fails.
PairRead readBothAtOnce(PlayerState& state);

// Makes the pair in the read buffers the displayed pair. The buffers then
// trade places with the spares, so that the next read writes elsewhere and
// a failed one leaves the pair on screen untouched.
void takeReadPair(PlayerState& state);

// Reopens both videos, which then start again at their first frame.
void rewindSources(PlayerState& state);

}  // namespace drs
