#include "player/loop.h"

#include <cstdio>
#include <utility>

#include "player/keys.h"
#include "player/pacing.h"
#include "player/readahead.h"
#include "player/status.h"
#include "present/align.h"
#include "present/layout.h"
#include "present/zoom.h"

namespace drs {
namespace {

void advancePlayback(PlayerState& state) {
  if (!state.playing) return;
  if (readNextPair(state)) {
    takeReadPair(state);
    takeWorkAhead(state);
    startReadAhead(state);
    return;
  }
  state.playing = false;
  rewindSources(state);
}

bool pairIsMissing(const PlayerState& state) {
  return state.frame1.empty() || state.frame2.empty();
}

void reportReadFailure() { std::perror("failed to read frames. \n"); }

void showDisplay(PlayerState& state) {
  if (state.display.empty()) return;
  state.screen.show(state.windowTitle, state.display);
}

}  // namespace

bool readPair(PlayerState& state) {
  if (!state.source1.read(state.readBuffer1)) return false;
  return state.source2.read(state.readBuffer2);
}

PairRead readBothAtOnce(PlayerState& state) {
  state.secondReader.start(
      [&state] { return state.source2.read(state.readBuffer2); });
  PairRead read;
  read.first = state.source1.read(state.readBuffer1);
  read.second = state.secondReader.wait();
  return read;
}

void takeReadPair(PlayerState& state) {
  state.frame1 = state.readBuffer1;
  state.frame2 = state.readBuffer2;
  std::swap(state.readBuffer1, state.spareBuffer1);
  std::swap(state.readBuffer2, state.spareBuffer2);
}

void rewindSources(PlayerState& state) {
  dropReadAhead(state);
  state.source1.release();
  state.source2.release();
  state.source1.open(state.path1, cv::CAP_ANY);
  state.source2.open(state.path2, cv::CAP_ANY);
}

bool runPass(PlayerState& state) {
  advancePlayback(state);
  if (pairIsMissing(state)) {
    reportReadFailure();
    return false;
  }
  alignFrames(state);
  computeViewRect(state);
  if (!takeComposedPicture(state)) composeView(state);
  showDisplay(state);
  const int key = waitForKey(state);
  if (applyKey(state, key)) return false;
  printStatus(state);
  return true;
}

void runPlayer(PlayerState& state) {
  while (runPass(state)) {
  }
  dropReadAhead(state);
}

}  // namespace drs
