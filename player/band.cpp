#include "player/band.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "frame/tonemap.h"
#include "platform/clock.h"
#include "player/colours.h"
#include "player/intent.h"
#include "player/loop.h"
#include "player/measures.h"
#include "player/progress_label.h"
#include "player/readout.h"
#include "player/status.h"
#include "player/tiles.h"
#include "present/align.h"
#include "present/difference.h"
#include "present/help.h"
#include "present/labels.h"
#include "present/layout.h"
#include "present/number.h"
#include "present/strip.h"
#include "present/zoom.h"

namespace drs {
namespace {

const Frame& frameOf(const PlayerState& state, std::size_t video) {
  return state.videos[video].frame;
}

// Where a view puts one video above the other, which is which: the band
// below cannot stand under the upper one.
std::string placeOf(const PlayerState& state, std::size_t video) {
  const Intent& intent = state.intent;
  if (intent.viewMode == Vertical) return video == 0 ? "top: " : "bottom: ";
  if (intent.viewMode == Split && intent.splitAcross)
    return video == 0 ? "above the divider: " : "below the divider: ";
  return {};
}

}  // namespace

std::string fileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// A frame lost to damage says so beside its number, and whose picture it
// shows: what is on screen is not its own.
std::string damageNote(const VideoState& shown) {
  if (shown.standsInWith == kIndexUnknown) return {};
  return " (damaged: shows frame " + std::to_string(shown.standsInWith) + ")";
}

}  // namespace

std::string videoLine(const PlayerState& state, std::size_t video) {
  const VideoState& shown = state.videos[video];
  std::string line = "[" + std::to_string(video + 1) + "] " +
                     placeOf(state, video) + fileName(shown.path) + kLabelGap +
                     "frame " + std::to_string(shown.shown) +
                     damageNote(shown) + kLabelGap +
                     formatNumber("time %.3f s", shown.timeMs / kMsPerSecond);
  // How its colours were taken: what a comparison of colours stands on.
  std::string format = chosenColoursText(frameOf(state, 0), frameOf(state, 1),
                                         state.tagSettings, video);
  if (format.empty()) format = shown.reel.format();
  if (!format.empty()) line += kLabelGap + format;
  const std::string note =
      renderingNote(shown.frame.tags(), state.picture.how.rendering);
  if (!note.empty()) line += ", " + note;
  return line;
}

namespace {

std::string speedOf(const Intent& intent) {
  if (intent.frameDelayMs <= 0) return "as fast as it goes";
  return formatNumber(
      "%gx", static_cast<double>(intent.baseDelayMs) / intent.frameDelayMs);
}

bool sameFrame(const Frame& a, const Frame& b) {
  return a.decoded() == b.decoded() && a.picture().data == b.picture().data;
}

// Over the whole pair at the common size, as the screen's 8 bits show it.
double measureSignalToNoise(PlayerState& state) {
  ConverterPair& converters = state.picture.converters;
  cv::Mat first = converters[0].whole(frameOf(state, 0));
  cv::Mat second = converters[1].whole(frameOf(state, 1));
  cv::Mat buffer1;
  cv::Mat buffer2;
  alignFrames(state.picture.pairFit, first, second, buffer1, buffer2);
  return peakSignalToNoise(first, second);
}

double pairSignalToNoise(PlayerState& state) {
  PairSignalToNoise& known = state.picture.signalToNoise;
  const Frame& first = frameOf(state, 0);
  const Frame& second = frameOf(state, 1);
  if (known.fit == state.picture.pairFit && sameFrame(known.first, first) &&
      sameFrame(known.second, second))
    return known.db;
  known = {first, second, state.picture.pairFit, measureSignalToNoise(state)};
  return known.db;
}

std::string settingsLine(PlayerState& state) {
  const Intent& intent = state.intent;
  std::string line = formatNumber("zoom %.2fx", intent.zoom) + "   speed " +
                     speedOf(intent) + "   offset " +
                     (intent.offset > 0 ? "+" : "") +
                     std::to_string(intent.offset);
  if (intent.viewMode != Difference) {
    state.picture.signalToNoise = {};
    return line;
  }
  line += formatNumber("   difference x%.0f", differenceGain(intent));
  const double psnr = pairSignalToNoise(state);
  // Of the 8-bit RGB pictures as shown, not of the coded planes: the
  // metrics line has those.
  line += std::isinf(psnr) ? "   PSNR-RGB shown inf dB"
                           : formatNumber("   PSNR-RGB shown %.2f dB", psnr);
  return line;
}

}  // namespace

namespace {

// Where the second video's lines stand: under its own part of the
// picture where the two stand side by side.
int secondColumnAt(const PictureState& picture) {
  const Composition& how = picture.how;
  if (how.viewMode == Horizontal) return how.slot.width;
  if (how.viewMode == Split && !how.splitAcross) return how.shown.width / 2;
  return 0;
}

// The one video on screen in the views of one (1, 2 and t's turns), so
// that the band, which tells of both, says which it shows.
std::optional<std::size_t> videoAlone(const Intent& intent) {
  if (intent.viewMode == First) return 0;
  if (intent.viewMode == Second) return 1;
  return std::nullopt;
}

std::string onScreenLine(const std::string& path, std::size_t video) {
  return "on screen: [" + std::to_string(video + 1) + "] " + fileName(path);
}

BandText bandText(PlayerState& state) {
  BandText text;
  std::array<std::optional<PixelReadout>, kVideos> readouts;
  for (std::size_t video = 0; video < kVideos; ++video) {
    readouts[video] = readoutOf(state, video);
    text.videos[video] = {videoLine(state, video),
                          readoutLine(readouts[video], video)};
  }
  std::string settings = settingsLine(state);
  if (state.intent.viewMode == Difference && readouts[0] && readouts[1])
    settings += kLabelGap + differenceHere(*readouts[0], *readouts[1]);
  text.common = {settings, metricsLine(state)};
  if (const std::optional<std::string> waiting = progressLine(state))
    text.common.push_back(*waiting);
  if (const std::optional<std::size_t> alone = videoAlone(state.intent))
    text.common.insert(text.common.begin(),
                       onScreenLine(state.videos[*alone].path, *alone));
  if (!state.alignedLine.empty()) text.common.push_back(state.alignedLine);
  text.secondColumnAt = secondColumnAt(state.picture);
  return text;
}

}  // namespace

bool layLabels(PlayerState& state) {
  PictureState& picture = state.picture;
  if (!state.intent.labels || picture.display.empty()) {
    picture.bandRows = 0;
    return false;
  }
  const int width = picture.display.cols;
  picture.band = layBand(bandText(state), width);
  const int before = picture.bandRows;
  picture.bandRows = width == picture.bandWidth
                         ? std::max(picture.bandRows, picture.band.rows)
                         : picture.band.rows;
  picture.bandWidth = width;
  return picture.bandRows > before;
}

}  // namespace drs
