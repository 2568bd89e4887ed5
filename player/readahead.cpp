#include "player/readahead.h"

#include <opencv2/videoio.hpp>

#include "player/loop.h"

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
  return state.readAhead.pair.valid();
}

}  // namespace

void startReadAhead(PlayerState& state) {
  dropReadAhead(state);
  state.readAhead.shown = readPositions(state);
  state.readAhead.pair =
      std::async(std::launch::async, [&state] { return readPair(state); });
}

bool readNextPair(PlayerState& state) {
  if (!readingAhead(state)) return readPair(state);
  return state.readAhead.pair.get();
}

void dropReadAhead(PlayerState& state) {
  if (readingAhead(state)) state.readAhead.pair.get();
}

SourcePositions sourcePositions(PlayerState& state) {
  if (readingAhead(state)) return state.readAhead.shown;
  return readPositions(state);
}

}  // namespace drs
