#include "player/picture.h"

#include <cmath>
#include <cstdio>

#include "player/intent.h"
#include "present/align.h"
#include "present/difference.h"
#include "present/labels.h"
#include "present/layout.h"
#include "present/zoom.h"

namespace drs {
namespace {

cv::Mat& frameOf(PlayerState& state, std::size_t video) {
  return state.videos[video].frame;
}

cv::Size commonOf(const PictureState& picture) {
  return {picture.commonWidth, picture.commonHeight};
}

int rowsBelow(const PlayerState& state) {
  return state.intent.labels ? kLabelRows : 0;
}

Composition compositionNow(const PlayerState& state) {
  FitPicture fit;
  if (state.screen.fitPicture) {
    fit = [&state](cv::Size full) {
      return state.screen.fitPicture(state.windowTitle, full, rowsBelow(state));
    };
  }
  Composition how =
      compositionFor(state.intent.viewMode, state.picture.viewRect,
                     state.videos[0].frame, state.videos[1].frame, fit);
  how.gain = differenceGain(state.intent);
  return how;
}

std::string formatNumber(const char* format, double value) {
  constexpr std::size_t kLongest = 64;
  char text[kLongest];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

PictureKey keyOf(const PlayerState& state, FrameIndex index1, FrameIndex index2,
                 const Composition& how) {
  return {index1, index2, state.intent.fitMode, how};
}

// Only a pair as it came from the reels: the composer aligns what it is
// given.
bool takeComposed(PlayerState& state, const Composition& how) {
  if (!state.screen.fitPicture || state.picture.pairAligned) return false;
  std::optional<ComposedPicture> composed = state.composer.take(
      keyOf(state, state.videos[0].shown, state.videos[1].shown, how));
  if (!composed) return false;
  frameOf(state, 0) = composed->aligned1;
  frameOf(state, 1) = composed->aligned2;
  PictureState& picture = state.picture;
  picture.display = composed->display;
  picture.slot1 = composed->slot1;
  picture.slot2 = composed->slot2;
  picture.pairAligned = true;
  return true;
}

void composeInto(PlayerState& state, const Composition& how) {
  PictureState& picture = state.picture;
  composeFrames(how, frameOf(state, 0), frameOf(state, 1), picture.display,
                picture.slot1, picture.slot2);
}

}  // namespace

void alignPair(PlayerState& state) {
  const cv::Size common =
      alignFrames(state.intent.fitMode, frameOf(state, 0), frameOf(state, 1),
                  state.videos[0].aligned, state.videos[1].aligned);
  state.picture.commonWidth = common.width;
  state.picture.commonHeight = common.height;
  state.picture.pairAligned = true;
}

void placeViewRect(PlayerState& state) {
  state.picture.viewRect =
      computeViewRect(commonOf(state.picture), state.intent.zoom,
                      state.intent.centerX, state.intent.centerY);
}

void composeView(PlayerState& state) {
  composeInto(state, compositionNow(state));
}

void fitWindowToView(PlayerState& state) {
  if (!state.screen.fitWindow) return;
  const cv::Size whole =
      wholeSize(state.intent.viewMode, commonOf(state.picture));
  // The band of labels is part of what the window is sized for.
  const cv::Size withBand(whole.width, whole.height + rowsBelow(state));
  if (whole.empty() || withBand == state.picture.windowFittedTo) return;
  state.picture.windowFittedTo = withBand;
  state.screen.fitWindow(state.windowTitle, whole, rowsBelow(state));
}

void preparePicture(PlayerState& state) {
  // The rectangle and the composition need only the common size, which
  // aligning keeps.
  const cv::Size common = commonSize(frameOf(state, 0), frameOf(state, 1));
  state.picture.commonWidth = common.width;
  state.picture.commonHeight = common.height;
  fitWindowToView(state);
  placeViewRect(state);
  const Composition how = compositionNow(state);
  state.picture.how = how;
  if (takeComposed(state, how)) return;
  alignPair(state);
  composeInto(state, how);
}

namespace {

std::string fileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string videoLine(const PlayerState& state, std::size_t video) {
  const VideoState& shown = state.videos[video];
  constexpr double kMsPerSecond = 1000.0;
  return "[" + std::to_string(video + 1) + "] " + fileName(shown.path) +
         "   frame " + std::to_string(shown.shown + 1) + "   " +
         formatNumber("%.3f s", shown.timeMs / kMsPerSecond);
}

std::string speedOf(const Intent& intent) {
  if (intent.frameDelayMs <= 0) return "as fast as it goes";
  return formatNumber(
      "%gx", static_cast<double>(intent.baseDelayMs) / intent.frameDelayMs);
}

std::string settingsLine(const PlayerState& state) {
  const Intent& intent = state.intent;
  std::string line = formatNumber("zoom %.2fx", intent.zoom) + "   speed " +
                     speedOf(intent) + "   offset " +
                     (intent.offset > 0 ? "+" : "") +
                     std::to_string(intent.offset);
  if (intent.viewMode != Difference) return line;
  line += formatNumber("   difference x%.0f", differenceGain(intent));
  const double psnr =
      peakSignalToNoise(state.videos[0].frame, state.videos[1].frame);
  line += std::isinf(psnr) ? "   PSNR inf dB"
                           : formatNumber("   PSNR %.2f dB", psnr);
  return line;
}

}  // namespace

const cv::Mat& pictureToShow(PlayerState& state) {
  PictureState& picture = state.picture;
  if (!state.intent.labels || picture.display.empty()) return picture.display;
  addLabels(picture.display,
            {videoLine(state, 0), videoLine(state, 1), settingsLine(state)},
            picture.labelled);
  return picture.labelled;
}

void composeAhead(PlayerState& state) {
  if (!state.screen.fitPicture || !state.intent.playing) return;
  // What playback shows next: on from the wanted pair, which is the pair
  // on screen or, once rewound, the one before the first.
  const FrameIndex next1 = state.intent.want[0] + 1;
  const FrameIndex next2 = state.intent.want[1] + 1;
  const std::optional<StoredFrame> frame1 = state.videos[0].reel.peek(next1);
  const std::optional<StoredFrame> frame2 = state.videos[1].reel.peek(next2);
  if (!frame1 || !frame2) return;
  const cv::Size common = commonSize(frame1->picture, frame2->picture);
  if (common != commonOf(state.picture)) return;
  state.composer.start(keyOf(state, next1, next2, compositionNow(state)),
                       frame1->picture, frame2->picture);
}

}  // namespace drs
