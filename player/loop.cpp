#include "player/loop.h"

#include <cstdio>

#include "player/keys.h"
#include "player/pacing.h"
#include "player/picture.h"
#include "player/status.h"

namespace drs {
namespace {

// How long to wait for a frame before looking for a key again: short
// against a frame's time, long against the window's own wait for a key.
constexpr double kFramePollMs = 5.0;

double bytesOf(cv::Size size) { return static_cast<double>(size.area()); }

void advancePlayback(PlayerState& state) {
  if (!state.playing) return;
  if (showPair(state, state.position1 + 1, state.position2 + 1)) return;
  state.playing = false;
  rewindReels(state);
}

bool pairIsMissing(const PlayerState& state) {
  return state.frame1.empty() || state.frame2.empty();
}

void reportReadFailure() { std::perror("failed to read frames. \n"); }

void showDisplay(PlayerState& state) {
  if (state.display.empty()) return;
  state.screen.show(state.windowTitle, state.display);
}

// Waits for both frames, keeping every key that comes meanwhile.
void awaitPair(PlayerState& state, FrameIndex index1, FrameIndex index2) {
  if (!state.screen.pollKey) return;
  while (!(state.reel1.waitFor(index1, kFramePollMs) &&
           state.reel2.waitFor(index2, kFramePollMs))) {
    const int key = state.screen.pollKey();
    if (key != -1) state.pendingKeys.push_back(key);
  }
}

}  // namespace

bool openReels(PlayerState& state, std::size_t budgetBytes) {
  const bool first = state.reel1.open(state.path1, budgetBytes / 2);
  const bool second = state.reel2.open(state.path2, budgetBytes / 2);
  if (!first || !second) return false;
  // The same number of frames of each, so that pairs stay whole.
  const double area1 = bytesOf(state.reel1.frameSize());
  const double area2 = bytesOf(state.reel2.frameSize());
  if (area1 > 0.0 && area2 > 0.0) {
    const double share1 = area1 / (area1 + area2);
    const auto budget1 =
        static_cast<std::size_t>(static_cast<double>(budgetBytes) * share1);
    state.reel1.setBudget(budget1);
    state.reel2.setBudget(budgetBytes - budget1);
  }
  return true;
}

bool showPair(PlayerState& state, FrameIndex index1, FrameIndex index2) {
  state.reel1.request(index1);
  state.reel2.request(index2);
  awaitPair(state, index1, index2);
  std::optional<StoredFrame> first = state.reel1.take(index1);
  std::optional<StoredFrame> second = state.reel2.take(index2);
  if (!first || !second) return false;
  state.frame1 = first->picture;
  state.frame2 = second->picture;
  state.timeMs1 = first->timeMs;
  state.timeMs2 = second->timeMs;
  state.position1 = index1;
  state.position2 = index2;
  return true;
}

void rewindReels(PlayerState& state) {
  state.position1 = kBeforeFirst;
  state.position2 = kBeforeFirst;
  state.timeMs1 = 0.0;
  state.timeMs2 = 0.0;
}

void steerReels(PlayerState& state) {
  state.reel1.steer(state.position1, state.playing);
  state.reel2.steer(state.position2, state.playing);
}

bool runPass(PlayerState& state) {
  advancePlayback(state);
  if (pairIsMissing(state)) {
    reportReadFailure();
    return false;
  }
  preparePicture(state);
  showDisplay(state);
  composeAhead(state);
  steerReels(state);
  const int key = waitForKey(state);
  if (applyKey(state, key)) return false;
  printStatus(state);
  return true;
}

void runPlayer(PlayerState& state) {
  while (runPass(state)) {
  }
}

}  // namespace drs
