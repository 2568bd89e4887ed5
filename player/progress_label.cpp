/*
 * Holds the wait under way in the player's state and decides when it becomes visible. A report
 * stores the progress, and a change of task restarts its time. The label and the terminal's bar
 * follow only once that task has lasted kProgressShownAfterMs. A finished wait is cleared, and the
 * label is drawn once more if it had been showing.
 */
#include "player/progress_label.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "platform/platform.h"
#include "player/band.h"
#include "player/pacing.h"
#include "player/picture.h"

namespace drs {
namespace {

double clockNowMs(const PlayerState& state) {
  // With no clock set every reading is 0, so a wait begun that way never counts as lasted.
  return state.clock.now ? ticksToMs(state.clock, state.clock.now()) : 0.0;
}

double shownForMs(const PlayerState& state) {
  return clockNowMs(state) - state.progressSinceMs;
}

bool progressShown(const PlayerState& state) {
  return state.progress && shownForMs(state) >= kProgressShownAfterMs;
}

// Drawn on the picture as it is, without composing it anew: the wait may
// have come while a key was half applied.
void redrawLabel(PlayerState& state) {
  if (state.videos[0].frame.empty() || state.videos[1].frame.empty() ||
      state.picture.display.empty() || !state.screen.show)
    return;
  layLabels(state);
  const cv::Mat& picture = laidPicture(state);
  if (!picture.empty()) state.screen.show(state.windowTitle, picture);
}

void endProgress(PlayerState& state) {
  // Asked before the reset, since progressShown is false as soon as progress is empty.
  const bool wasShown = progressShown(state);
  state.progress.reset();
  // With progress empty this clears the task's name, so the same task reported later starts its
  // time anew.
  timeProgress(state);
  if (state.progressBarDrawn) std::cerr << '\n' << std::flush;
  state.progressBarDrawn = false;
  if (wasShown) redrawLabel(state);
}

}  // namespace

void reportProgress(PlayerState& state, const Progress& progress) {
  if (progress.fraction >= 1.0) {
    endProgress(state);
    return;
  }
  const bool wasShown = progressShown(state);
  state.progress = progress;
  timeProgress(state);
  // A new task takes the old one's line away until it has lasted too.
  if (!progressShown(state)) {
    if (wasShown) redrawLabel(state);
    return;
  }
  redrawLabel(state);
  const std::string bar = progressBar(progress);
  if (!bar.empty() && standardErrorIsTerminal()) {
    std::cerr << bar << std::flush;
    state.progressBarDrawn = true;
  }
}

void timeProgress(PlayerState& state) {
  const std::string task = state.progress ? state.progress->task : "";
  // Further reports of one task keep its first start time, so they add up towards the threshold.
  if (task == state.progressTask) return;
  state.progressTask = task;
  state.progressSinceMs = clockNowMs(state);
}

std::optional<std::string> progressLine(const PlayerState& state) {
  if (!progressShown(state)) return std::nullopt;
  return progressText(*state.progress);
}

std::optional<int> progressRedrawInMs(const PlayerState& state) {
  if (!state.progress) return std::nullopt;
  const double untilShown = kProgressShownAfterMs - shownForMs(state);
  if (untilShown <= 0.0) return kProgressRedrawMs;
  // Rounded up so as not to wake before the line is due: with 49.5 ms left it gives 50, with 180
  // left 100.
  return std::clamp(static_cast<int>(std::ceil(untilShown)), 1,
                    kProgressRedrawMs);
}

void reportWaitsOnLabel(PlayerState& state) {
  // The callback holds a reference, so the state must stay where it is while the callback can run.
  state.waitProgress = [&state](const Progress& progress) {
    reportProgress(state, progress);
  };
}

}  // namespace drs
