#pragma once
// A long wait's progress on the label in the window and as a bar on a
// terminal: shown once the same task has lasted a moment, drawn again as
// it moves, and gone when it ends.

#include <optional>
#include <string>

#include "platform/progress.h"
#include "player/state.h"

namespace drs {

// A shorter wait passes without a word: a label that flashes by reads as
// a fault.
constexpr double kProgressShownAfterMs = 300.0;
// How often the label of a wait that others report is drawn again.
constexpr int kProgressRedrawMs = 100;

// A wait on the loop's thread tells how far it has come; a share of 1
// or more ends it. The label (and the bar, where standard error is a
// terminal) is drawn again at once where it is shown.
void reportProgress(PlayerState& state, const Progress& progress);
// Starts the time of a task new on the label, however it came there.
void timeProgress(PlayerState& state);
// The wait under way as the label tells it, once it has lasted.
std::optional<std::string> progressLine(const PlayerState& state);
// Until the label is to be drawn again, while a wait is under way.
std::optional<int> progressRedrawInMs(const PlayerState& state);
// The reports of the loop's waits go to the label.
void reportWaitsOnLabel(PlayerState& state);

}  // namespace drs
