#pragma once
// The playback loop: it waits in one place for whatever comes first (a
// key, the window resized or closed, the wanted frames, the deadline of
// the picture on screen) and carries it out, until Esc, the close button
// or a missing first pair ends it.

#include <cstddef>
#include <functional>
#include <optional>

#include "player/facts.h"
#include "player/state.h"

namespace drs {

// Opens both videos at once, half the budget for frames each, and starts
// them decoding; `whileOpening`, where given, runs meanwhile. False unless
// both open. Until the first pair is shown, each decodes its first frame
// and the frames asked for, nothing ahead.
bool startReels(PlayerState& state, std::size_t budgetBytes,
                const std::function<void()>& whileOpening = {});
// Gives each video its share of the budget, in proportion to its frames'
// size, once their first frames are decoded.
void shareMemory(PlayerState& state, std::size_t budgetBytes);
// The budget that holds seconds of both videos (see frameBudget), once
// their first frames are decoded.
std::size_t timedBudget(const PlayerState& state);

struct OpenOptions {
  // For both videos' frames, where one is set; else the timed budget.
  std::optional<std::size_t> budgetBytes;
  // Runs while both videos open (the window system starts then).
  std::function<void()> whileOpening;
  // Runs once both videos are open, while their first frames decode (the
  // window opens then); false from it ends the opening.
  std::function<bool()> meanwhile;
};
// Both videos opened as the program opens them: at once, each starting
// to decode, and the budget shared between them once their first frames
// tell their sizes. False unless both open and `meanwhile` agrees.
bool openReels(PlayerState& state, const OpenOptions& options = {});

// Runs until Esc is pressed, the window is closed, or no first pair can
// be read (reported on standard error).
void runPlayer(PlayerState& state);
// One turn of it: waits for the next event and carries it out; false
// where it ends the loop.
bool runOneEvent(PlayerState& state);

}  // namespace drs
