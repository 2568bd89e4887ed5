/*
 * Gathers from the player's state what the strip under the picture is to show, and changes nothing
 * in that state. stripDrawingOf is the centre: it takes the worst figures by column from the
 * metrics, turns damaged frames and match events into marks counted in pairs, and has these placed
 * on columns. The legend is then worded from the placed marks. Pointer handling shares stripTop,
 * so a hover is found by the same geometry that puts the strip below the picture and its label
 * band.
 */
#include "player/strip_view.h"

#include <algorithm>

#include "player/facts.h"
#include "player/measures.h"

namespace drs {
namespace {

// The first video's frame in pair 0, which is also how many of its frames come before the pairing
// starts; subtracting it turns a frame number into a pair number.
FrameIndex firstSkipped(const Intent& intent) {
  return firstOfPair(pairingOf(intent), 0);
}

// The pair's frames as the pass measured them; where it has not yet, as
// the pairing pairs them now.
PairReadout readoutOfPair(const PlayerState& state, FrameIndex pair) {
  PairReadout readout;
  readout.pair = pair;
  // Frame numbers and figures are taken from the same measurement, so the readout can't join
  // figures to frames they weren't computed from.
  if (const std::optional<MeasuredFigures> measured =
          state.metrics.pair(pair)) {
    readout.first = measured->first;
    readout.second = measured->second;
    readout.psnrY = measured->figures.psnrY;
    readout.ssimY = measured->figures.ssimY;
    return readout;
  }
  // Not measured yet: only the frame numbers are filled in, and the figures keep their defaults.
  readout.first = firstOfPair(pairingOf(state.intent), pair);
  readout.second = pairedSecond(state.intent, factsOf(state), readout.first);
  return readout;
}

// The match's drops and repeats, where pair 0 is the first video's frame
// `firstFrame`.
std::vector<PairMark> matchMarks(const MatchMap& matches,
                                 FrameIndex firstFrame) {
  std::vector<PairMark> marks;
  for (const MatchEvent& event : matches.events) {
    const StripMarkKind kind = event.kind == MatchEventKind::Dropped
                                   ? StripMarkKind::Dropped
                                   : StripMarkKind::Repeated;
    // Events before pair 0 have no place on the strip. With firstFrame 5, an event at 3 is dropped
    // and one at 12 marks pair 7.
    if (event.pair >= firstFrame)
      marks.push_back({event.pair - firstFrame, kind});
  }
  return marks;
}

std::vector<PairMark> damageMarks(const PlayerState& state) {
  std::vector<PairMark> marks;
  // Each video has its own start: with an offset of 3, the second video's damaged frame 10 marks
  // pair 7. A negative offset skips none of the second video, hence the floor at 0.
  const FrameIndex skipped[kVideos] = {
      firstSkipped(state.intent), std::max<FrameIndex>(0, state.intent.offset)};
  for (std::size_t video = 0; video < kVideos; ++video) {
    for (const FrameIndex frame : state.videos[video].reel.damagedFrames())
      marks.push_back({frame - skipped[video], StripMarkKind::Damaged});
  }
  return marks;
}

}  // namespace

int stripTop(const PlayerState& state) {
  return state.picture.display.rows +
         (state.intent.labels ? state.picture.bandRows : 0);
}

std::optional<int> columnUnderPointer(const PlayerState& state) {
  const std::optional<cv::Point2f>& pointer = state.picture.pointer;
  if (!state.intent.strip || !pointer || state.picture.display.empty())
    return std::nullopt;
  const auto top = static_cast<float>(stripTop(state));
  const int width = state.picture.display.cols;
  // Lower bounds are inclusive and upper ones exclusive, so the truncated column lies within 0 to
  // width - 1.
  if (pointer->y < top || pointer->y >= top + static_cast<float>(kStripRows) ||
      pointer->x < 0 || pointer->x >= static_cast<float>(width))
    return std::nullopt;
  return static_cast<int>(pointer->x);
}

std::string legendOf(const PlayerState& state,
                     const std::vector<StripMark>& marks) {
  LegendFacts facts;
  // Until a pair has been measured there is no scale to tell, so the field keeps its default.
  if (state.metrics.measured() > 0) facts.scale = state.metrics.scale();
  facts.measuring = state.metrics.started() && !state.metrics.finished();
  facts.marks = marks;
  return stripLegend(facts);
}

StripDrawing stripDrawingOf(const PlayerState& state, int width,
                            const MatchMap* matches) {
  StripDrawing drawing;
  const FrameIndex pairs = pairCount(state);
  drawing.worstByColumn = state.metrics.worstByColumn(width, pairs);
  if (state.metrics.measured() > 0) drawing.scale = state.metrics.scale();
  drawing.current = stripColumn(pairOnScreen(state), pairs, width);
  std::vector<PairMark> marks = damageMarks(state);
  if (matches != nullptr) {
    const std::vector<PairMark> matched =
        matchMarks(*matches, firstSkipped(state.intent));
    marks.insert(marks.end(), matched.begin(), matched.end());
  }
  drawing.marks = stripMarks(marks, pairs, width);
  // Must follow the placing of the marks, since the legend is given those and not the raw pairs.
  drawing.legend = legendOf(state, drawing.marks);
  drawing.ticks =
      axisTicks(pairs, state.videos[0].reel.framesPerSecond(), width);
  if (const std::optional<int> column = columnUnderPointer(state)) {
    // The column was bounded by the display's width, so `width` has to be that same width for the
    // pair to match the pointer.
    const FrameIndex pair = stripPair(*column, pairs, width);
    drawing.hover = StripHover{
        *column, pairReadoutText(readoutOfPair(state, pair))};
  }
  return drawing;
}

}  // namespace drs
