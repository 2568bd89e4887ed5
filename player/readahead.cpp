#include "player/readahead.h"

#include <opencv2/videoio.hpp>
#include <utility>

#include "player/loop.h"
#include "present/align.h"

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

// Runs on the reading thread: touches only what that thread owns.
bool readAndScale(PlayerState& state, int fitMode) {
  ReadAhead& ahead = state.readAhead;
  ahead.scaled1Ready = false;
  ahead.scaled2Ready = false;
  const PairRead read = readBothAtOnce(state);
  ahead.secondReadAlone = !read.first && read.second;
  if (!read.first || !read.second) return false;
  if (fitMode != Scale) return true;
  const cv::Size common = commonSize(state.readBuffer1, state.readBuffer2);
  ahead.scaled1Ready = stretchTo(state.readBuffer1, ahead.scaled1, common);
  ahead.scaled2Ready = stretchTo(state.readBuffer2, ahead.scaled2, common);
  return true;
}

void takeScaled(bool& ready, cv::Mat& scaled, cv::Mat& aligned,
                cv::Mat& frame) {
  if (!ready) return;
  ready = false;
  std::swap(scaled, aligned);
  frame = aligned;
}

}  // namespace

void startReadAhead(PlayerState& state) {
  dropReadAhead(state);
  state.readAhead.shown = readPositions(state);
  state.readAhead.reader.start([&state, fitMode = state.fitMode] {
    return readAndScale(state, fitMode);
  });
}

void takeScaledPair(PlayerState& state) {
  ReadAhead& ahead = state.readAhead;
  if (readingAhead(state)) return;
  if (state.fitMode != Scale) {
    ahead.scaled1Ready = false;
    ahead.scaled2Ready = false;
    return;
  }
  takeScaled(ahead.scaled1Ready, ahead.scaled1, state.aligned1, state.frame1);
  takeScaled(ahead.scaled2Ready, ahead.scaled2, state.aligned2, state.frame2);
}

bool readNextPair(PlayerState& state) {
  if (!readingAhead(state)) {
    state.readAhead.scaled1Ready = false;
    state.readAhead.scaled2Ready = false;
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
