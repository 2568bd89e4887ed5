#include "player/readahead.h"

#include <opencv2/videoio.hpp>
#include <utility>

#include "player/loop.h"
#include "present/align.h"
#include "present/layout.h"

namespace drs {
namespace {

SourcePositions readPositions(PlayerState& state) {
  SourcePositions at;
  at.frame1 = state.source1.get(cv::CAP_PROP_POS_FRAMES);
  at.frame2 = state.source2.get(cv::CAP_PROP_POS_FRAMES);
  at.ms1 = state.source1.get(cv::CAP_PROP_POS_MSEC);
  at.ms2 = state.source2.get(cv::CAP_PROP_POS_MSEC);
  at.frameCount1 = state.source1.get(cv::CAP_PROP_FRAME_COUNT);
  return at;
}

bool readingAhead(const PlayerState& state) {
  return state.readAhead.reader.busy();
}

// Whether the reading thread also composes: in a window, whose own drawing
// holds the window's thread for much of each pass, composing there would
// add to it. Without a window, that thread has nothing else to do and
// composes itself while the next pair is read.
bool composesAhead(const PlayerState& state) {
  return static_cast<bool>(state.screen.fitPicture);
}

const cv::Mat& alignedOrRead(bool ready, const cv::Mat& aligned,
                             const cv::Mat& read) {
  return ready ? aligned : read;
}

// Runs on the reading thread: touches only what that thread owns.
void composeAhead(PlayerState& state, cv::Size common) {
  ReadAhead& ahead = state.readAhead;
  const Composition& how = ahead.ahead.how;
  // The pair before had another common size: the rectangle then shown may
  // not lie inside these frames.
  const cv::Rect whole({0, 0}, common);
  if ((how.viewRect & whole) != how.viewRect || how.viewRect.empty()) return;
  composeFrames(
      how,
      alignedOrRead(ahead.aligned1Ready, ahead.aligned1, state.readBuffer1),
      alignedOrRead(ahead.aligned2Ready, ahead.aligned2, state.readBuffer2),
      ahead.ahead.display, ahead.ahead.slot1, ahead.ahead.slot2);
  ahead.ahead.ready = true;
}

// Runs on the reading thread: touches only what that thread owns.
bool readAlignCompose(PlayerState& state, bool compose) {
  ReadAhead& ahead = state.readAhead;
  const PairRead read = readBothAtOnce(state);
  ahead.secondReadAlone = !read.first && read.second;
  if (!read.first || !read.second) return false;
  const cv::Size common = commonSize(state.readBuffer1, state.readBuffer2);
  ahead.aligned1Ready =
      alignTo(ahead.fitMode, state.readBuffer1, ahead.aligned1, common);
  ahead.aligned2Ready =
      alignTo(ahead.fitMode, state.readBuffer2, ahead.aligned2, common);
  if (compose) composeAhead(state, common);
  return true;
}

void takeAligned(bool& ready, cv::Mat& ahead, cv::Mat& aligned,
                 cv::Mat& frame) {
  if (!ready) return;
  ready = false;
  std::swap(ahead, aligned);
  frame = aligned;
}

void forgetWorkAhead(ReadAhead& ahead) {
  ahead.aligned1Ready = false;
  ahead.aligned2Ready = false;
  ahead.ahead.ready = false;
}

void takeComposed(ReadAhead& ahead) {
  if (!ahead.ahead.ready) return;
  std::swap(ahead.ahead, ahead.taken);
  ahead.ahead.ready = false;
}

}  // namespace

void startReadAhead(PlayerState& state) {
  dropReadAhead(state);
  ReadAhead& ahead = state.readAhead;
  ahead.shown = readPositions(state);
  ahead.fitMode = state.fitMode;
  forgetWorkAhead(ahead);
  // As this pass is about to compose its own pair; a key pressed in it
  // makes the next pass compose anew. Nothing is composed before the
  // first pass has found its rectangle.
  const bool compose = composesAhead(state) && !state.viewRect.empty();
  if (compose) ahead.ahead.how = compositionFor(state);
  ahead.reader.start(
      [&state, compose] { return readAlignCompose(state, compose); });
}

void takeWorkAhead(PlayerState& state) {
  ReadAhead& ahead = state.readAhead;
  if (readingAhead(state)) return;
  ahead.taken.ready = false;
  if (state.fitMode != ahead.fitMode) {
    forgetWorkAhead(ahead);
    return;
  }
  takeComposed(ahead);
  takeAligned(ahead.aligned1Ready, ahead.aligned1, state.aligned1,
              state.frame1);
  takeAligned(ahead.aligned2Ready, ahead.aligned2, state.aligned2,
              state.frame2);
}

bool takeComposedPicture(PlayerState& state) {
  ComposedPicture& taken = state.readAhead.taken;
  if (!taken.ready) return false;
  taken.ready = false;
  if (!(taken.how == compositionFor(state))) return false;
  std::swap(taken.display, state.display);
  std::swap(taken.slot1, state.slot1);
  std::swap(taken.slot2, state.slot2);
  return true;
}

bool readNextPair(PlayerState& state) {
  if (!readingAhead(state)) {
    forgetWorkAhead(state.readAhead);
    state.readAhead.secondReadAlone = false;
    return readPair(state);
  }
  return state.readAhead.reader.wait();
}

void undoLoneSecondRead(PlayerState& state) {
  if (readingAhead(state) || !state.readAhead.secondReadAlone) return;
  state.readAhead.secondReadAlone = false;
  state.source2.set(cv::CAP_PROP_POS_FRAMES, state.readAhead.shown.frame2);
}

void dropReadAhead(PlayerState& state) { state.readAhead.reader.wait(); }

SourcePositions sourcePositions(PlayerState& state) {
  if (readingAhead(state)) return state.readAhead.shown;
  return readPositions(state);
}

}  // namespace drs
