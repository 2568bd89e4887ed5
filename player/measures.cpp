/*
 * Links the background metrics pass to what the viewer sees and asks for. Pairs count from 0 at
 * the first pair of the current pairing, so the shown frame is turned into a pair to look beside
 * it, and a chosen pair back into a frame to go there. The keys and a click on the strip end in
 * the same jump, which writes to the intent alone. The line of figures and the strip read whatever
 * the pass has found so far.
 */
#include "player/measures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/platform.h"
#include "player/loop.h"
#include "player/status.h"
#include "player/strip_view.h"
#include "present/labels.h"
#include "present/number.h"
#include "present/strip.h"

namespace drs {
namespace {

// Cores that playing and the pass share while playing: more than the
// videos' decoders keep busy at the normal rate.
constexpr int kFewestCoresToShare = 2;

FrameIndex firstSkipped(const Intent& intent) {
  return firstOfPair(pairingOf(intent), 0);
}

// A video's frames as far as anything tells; 0 where nothing does.
FrameIndex framesOf(const VideoFacts& video) {
  if (video.length != kLengthUnknown) return video.length;
  // NaN fails the first test and infinity the second, so the cast sees finite counts only; 250.7
  // becomes 250.
  if (video.frameCount >= 1.0 && std::isfinite(video.frameCount))
    return static_cast<FrameIndex>(video.frameCount);
  return 0;
}

void goToPair(PlayerState& state, FrameIndex pair) {
  startPausedAt(state.intent, firstOfPair(pairingOf(state.intent), pair));
  keepPairing(state.intent, factsOf(state));
}

}  // namespace

FrameIndex pairCount(const PlayerState& state) {
  const Facts facts = factsOf(state);
  const Intent& intent = state.intent;
  // Frames left from pair 0 on. With 100 and 90 frames, none skipped in the first and an offset of
  // 5, 100 and 85 remain: 85 pairs by number.
  const FrameIndex first = framesOf(facts[0]) - firstSkipped(intent);
  const FrameIndex second =
      framesOf(facts[1]) - std::max<FrameIndex>(0, intent.offset);
  // By time or matched, the second's frames pair at another rate.
  const FrameIndex told =
      intent.pairBy == PairBy::Number ? std::min(first, second) : first;
  // Unknown lengths can leave `told` at 0 or below; the other terms keep the count at 1 or more
  // and past the pair on screen.
  return std::max(
      {told, state.metrics.measured(), pairOnScreen(state) + 1, FrameIndex{1}});
}

FrameIndex pairOnScreen(const PlayerState& state) {
  return std::max<FrameIndex>(
      0, pairOfFirst(pairingOf(state.intent), state.videos[0].shown));
}

void keepMeasuring(PlayerState& state) {
  MetricsPass& pass = state.metrics;
  const Pairing pairing = pairingOf(state.intent);
  if (pass.pairsBy(pairing)) return;
  pass.yieldToPlayback(coresAllowed() <= kFewestCoresToShare);
  pass.start(state.videos[0].path, state.videos[1].path, pairing);
}

void paceMeasuring(PlayerState& state) {
  // The hold is set anew on each call, so a call made once playback has paused also lets the pass
  // go on.
  state.metrics.hold(state.metrics.yieldsToPlayback() && state.intent.playing &&
                     !isRewound(state.intent));
}

void goToWorse(PlayerState& state, KeyCommand command) {
  const MetricsPass& pass = state.metrics;
  // Stays empty for another command or where the pass has no answer; the intent is then left as it
  // was.
  std::optional<FrameIndex> pair;
  if (command == KeyCommand::WorstPair) pair = pass.worst();
  if (command == KeyCommand::WorseBefore)
    pair = pass.worstBeside(pairOnScreen(state), -1);
  if (command == KeyCommand::WorseAfter)
    pair = pass.worstBeside(pairOnScreen(state), 1);
  if (pair) goToPair(state, *pair);
}

bool clickStrip(PlayerState& state, cv::Point2f at) {
  if (!state.intent.strip || state.picture.display.empty()) return false;
  const int width = state.picture.display.cols;
  const auto top = static_cast<float>(stripTop(state));
  // The upper bounds are exclusive: at a width of 800 the cast below gives columns 0 to 799.
  if (at.y < top || at.y >= top + static_cast<float>(kStripRows) || at.x < 0 ||
      at.x >= static_cast<float>(width))
    return false;
  goToPair(state, stripPair(static_cast<int>(at.x), pairCount(state), width));
  return true;
}

std::string metricsLine(const PlayerState& state) {
  std::string line;
  const std::optional<PairFigures> figures =
      state.metrics.at(state.videos[0].shown, state.videos[1].shown);
  if (figures) {
    // Each figure by its name and unit, as the rows of metrics name them.
    line = "PSNR-Y " + formatDecibels(figures->psnrY) + " dB" + kLabelGap +
           "PSNR-U " + formatDecibels(figures->psnrU) + " dB" + kLabelGap +
           "PSNR-V " + formatDecibels(figures->psnrV) + " dB" + kLabelGap +
           "PSNR-all " + formatDecibels(figures->psnrAll) + " dB" + kLabelGap +
           "SSIM-Y " + formatNumber("%.4f", figures->ssimY);
  } else {
    line = "metrics: not measured yet";
  }
  // Matched, what the match found at this pair: a frame dropped or
  // repeated is why the pair on screen is not frame for frame.
  const std::string note =
      pairNote(pairingOf(state.intent), state.videos[0].shown);
  if (!note.empty()) line += std::string(kLabelGap) + "match: " + note;
  if (state.intent.strip)
    line += std::string(kLabelGap) + "strip: " + legendOf(state, {});
  return line;
}

void addStrip(const PlayerState& state, const cv::Mat& above, cv::Mat& shown) {
  // `above` must be another Mat than `shown`, which is resized here before the copy.
  shown.create(above.rows + kStripRows, above.cols, above.type());
  above.copyTo(shown.rowRange(0, above.rows));
  // A header over the last rows of `shown`, sharing its pixels, so drawing into it fills the
  // picture itself.
  cv::Mat strip = shown.rowRange(above.rows, shown.rows);
  drawStrip(stripDrawingOf(state, above.cols, state.intent.matches.get()),
            strip);
}

bool stripGrowing(const PlayerState& state) {
  return state.intent.strip && state.metrics.started() &&
         !state.metrics.finished();
}

}  // namespace drs
