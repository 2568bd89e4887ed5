#pragma once
// The playback loop: one pass per shown picture, until Esc or a missing
// frame ends it.

#include "player/state.h"

namespace drs {

// Opens both videos, each with its share of the budget for frames (in
// proportion to its frames' size); false unless both open. Both are opened
// before either is tested.
bool openReels(PlayerState& state, std::size_t budgetBytes);

// Runs passes until Esc is pressed or a current frame is empty.
void runPlayer(PlayerState& state);

// One pass; false when the loop ends.
bool runPass(PlayerState& state);

// Makes the frames at these indices the pair on screen, waiting for them
// to be decoded (and keeping the keys that come meanwhile); false, with
// the pair and positions as they were, when either video has no such
// frame.
bool showPair(PlayerState& state, FrameIndex index1, FrameIndex index2);

// Both videos back before their first frame; the pair on screen stays.
void rewindReels(PlayerState& state);

// Tells both videos where they stand and whether they play, so that each
// decodes what comes next while the loop waits.
void steerReels(PlayerState& state);

}  // namespace drs
