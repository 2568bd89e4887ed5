#pragma once
// Reading the next pair while the current one is composed, shown and
// waited on: the decoder's time then overlaps the window's, so playback
// runs at the slower of the two instead of at their sum. Every use of the
// videos goes through here while a read may be under way, so that what
// the viewer sees and where each key lands stay as without it.

#include "player/state.h"

namespace drs {

// Begins reading the pair after the one on screen, aligning it to the
// common size and, in a window, composing it as this pass composes.
void startReadAhead(PlayerState& state);

// Where the fit still holds that the pair just taken was aligned for while
// it was read ahead, makes the aligned frames the displayed pair, as
// aligning would have, and keeps the picture composed of them for the
// pass to show.
void takeWorkAhead(PlayerState& state);

// Where the pair on screen was composed ahead and the composition still
// holds, makes that picture the display, as composing would have; false
// when the pass must compose.
bool takeComposedPicture(PlayerState& state);

// The next pair into the read buffers: the one read ahead where there is
// one, else read now. True only when both reads succeeded.
bool readNextPair(PlayerState& state);

// After a failed readNextPair: where the first video had ended but the
// second was read all the same, takes the second back to where it stood,
// as if it had not been read.
void undoLoneSecondRead(PlayerState& state);

// Waits for a read under way and forgets its pair; the videos are then
// free, though one frame further on than the pair on screen.
void dropReadAhead(PlayerState& state);

// The videos' positions for the pair on screen.
SourcePositions sourcePositions(PlayerState& state);

}  // namespace drs
