#include "player/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "player/band.h"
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

cv::Size commonOf(const PictureState& picture) {
  return {picture.commonWidth, picture.commonHeight};
}

// The band's rows are those of the last layLabels, so a band that has since grown counts only once
// the picture is prepared again.
int rowsBelow(const PlayerState& state) {
  return (state.intent.labels ? state.picture.bandRows : 0) +
         (state.intent.strip ? kStripRows : 0);
}

// Both videos go one way, so that they compare: through linear light
// where either needs it, an SDR BT.709 one unchanged by it. The
// difference view compares the coded values, and its labels say so.
Rendering renderingOf(const PlayerState& state) {
  const bool either = changesThroughLight(frameOf(state, 0).tags()) ||
                      changesThroughLight(frameOf(state, 1).tags());
  return {state.intent.throughLight && either &&
              state.intent.viewMode != Difference,
          state.intent.toneCurve};
}

// The composition of the pair on screen as the intent now wants it, in
// `fitMode`.
Composition compositionIn(const PlayerState& state, int fitMode) {
  FitPicture fit;
  if (state.screen.fitPicture) {
    fit = [&state](cv::Size full) {
      return state.screen.fitPicture(state.windowTitle, full, rowsBelow(state));
    };
  }
  Composition how = compositionFor(
      state.intent.viewMode, state.picture.viewRect, frameOf(state, 0).size(),
      frameOf(state, 1).size(), fit, fitMode);
  how.gain = differenceGain(state.intent);
  how.splitAt = state.intent.splitAt;
  how.splitAcross = state.intent.splitAcross;
  how.rendering = renderingOf(state);
  return how;
}

// Uses the fit taken with the pair, not the intent's: a fit chosen while a pair is on screen waits
// for the next takeNewPair.
Composition compositionNow(const PlayerState& state) {
  return compositionIn(state, state.picture.pairFit);
}

// Neighbouring pairs fall on different composers: first frame 10 goes to composer 0 and 11 to
// composer 1, so starting one leaves the other's picture alone.
Composer& composerFor(PlayerState& state, FrameIndex first) {
  return state.composers[static_cast<std::size_t>(first) % 2];
}

// Both are asked because the place does not tell the pair: playback picks a composer by odd or
// even frame, a paused viewer's neighbours by direction.
std::optional<ComposedPicture> takeFromEither(PlayerState& state,
                                              const PictureKey& key) {
  for (Composer& composer : state.composers) {
    if (std::optional<ComposedPicture> composed = composer.take(key))
      return composed;
  }
  return std::nullopt;
}

bool takeComposed(PlayerState& state, const Composition& how) {
  // A negative frame number means no pair to look up. On false the display is untouched and the
  // caller must compose.
  if (!state.screen.fitPicture || state.videos[0].shown < 0) return false;
  std::optional<ComposedPicture> composed = takeFromEither(
      state, {state.videos[0].shown, state.videos[1].shown, how});
  if (!composed) return false;
  PictureState& picture = state.picture;
  picture.display = composed->display;
  picture.slot1 = composed->slot1;
  picture.slot2 = composed->slot2;
  return true;
}

void composeInto(PlayerState& state, const Composition& how) {
  PictureState& picture = state.picture;
  composeFrames(how, frameOf(state, 0), frameOf(state, 1), picture.converters,
                picture.beside, picture.display, picture.slot1, picture.slot2);
}

}  // namespace

void takeNewPair(PlayerState& state) {
  state.picture.pairFit = state.intent.fitMode;
}

void placeViewRect(PlayerState& state) {
  const cv::Size common =
      commonSize(frameOf(state, 0).size(), frameOf(state, 1).size());
  // Stored before the rectangle is computed, since commonOf reads these two fields back.
  state.picture.commonWidth = common.width;
  state.picture.commonHeight = common.height;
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
  // Left before windowFittedTo is set, so the first real size still counts as new.
  if (whole.empty()) return;
  // The key table is read at its own size, however small the view.
  const cv::Size table = helpSize();
  // Each side is widened on its own: a 1920 by 400 view with a table of, say, 800 by 600 asks for
  // 1920 by 600.
  const cv::Size wanted =
      state.intent.help ? cv::Size(std::max(withBand.width, table.width),
                                   std::max(withBand.height, table.height))
                        : withBand;
  // Compared with the size last asked for, not with the window's present one, so a window the
  // viewer has resized is left alone until the wanted size changes.
  if (wanted == state.picture.windowFittedTo) return;
  state.picture.windowFittedTo = wanted;
  // With the table on, the band's rows are already inside the wanted size, hence the 0; otherwise
  // they are passed apart from the picture.
  if (state.intent.help) {
    state.screen.fitWindow(state.windowTitle, wanted, 0);
  } else {
    state.screen.fitWindow(state.windowTitle, whole, rowsBelow(state));
  }
}

// The order matters: the window's size and the composition both depend on the common size found
// first, and the composition asks the screen what fits, so the window is sized before it.
void preparePicture(PlayerState& state) {
  placeViewRect(state);
  fitWindowToView(state);
  const Composition how = compositionNow(state);
  // Kept on both paths below, because the pointer's readouts and the labels' second column are
  // worked out from it later.
  state.picture.how = how;
  if (takeComposed(state, how)) return;
  composeInto(state, how);
}

namespace {

const cv::Mat& labelledPicture(PlayerState& state) {
  PictureState& picture = state.picture;
  const cv::Mat& mapped = mappedDisplay(state);
  if (mapped.empty()) return mapped;
  if (!state.intent.labels) {
    // A long wait tells of itself with the labels off too, over the
    // picture's corner for as long as it lasts.
    const std::optional<std::string> waiting = progressLine(state);
    if (!waiting) return mapped;
    mapped.copyTo(picture.labelled);
    addNote(*waiting, picture.labelled);
    return picture.labelled;
  }
  addLabels(mapped, picture.band, picture.bandRows, picture.labelled);
  return picture.labelled;
}

}  // namespace

// The result refers to a buffer inside the state, so it holds good only until the picture is next
// composed or laid.
const cv::Mat& laidPicture(PlayerState& state) {
  const cv::Mat& labelled = labelledPicture(state);
  if (labelled.empty()) return labelled;
  PictureState& picture = state.picture;
  const cv::Mat* shown = &labelled;
  if (state.intent.strip) {
    addStrip(state, labelled, picture.withStrip);
    shown = &picture.withStrip;
  }
  if (!state.intent.help) return *shown;
  drawHelp(*shown, picture.withHelp);
  return picture.withHelp;
}

const cv::Mat& pictureToShow(PlayerState& state) {
  layLabels(state);
  return laidPicture(state);
}

namespace {

// False where the pair is not held yet.
bool composeNext(PlayerState& state, Composer& composer, FrameIndex next1,
                 FrameIndex next2) {
  const std::optional<StoredFrame> frame1 = state.videos[0].reel.peek(next1);
  const std::optional<StoredFrame> frame2 = state.videos[1].reel.peek(next2);
  if (!frame1 || !frame2) return false;
  const cv::Size common =
      commonSize(frame1->picture.size(), frame2->picture.size());
  if (common != commonOf(state.picture)) return false;
  const std::array<Frame, kVideos> coloured =
      inChosenColours(frame1->picture, frame2->picture, state.tagSettings);
  // The next pair is shown in the fit chosen now.
  composer.start({next1, next2, compositionIn(state, state.intent.fitMode)},
                 coloured[0], coloured[1]);
  return true;
}

// The second video's frame paired with the first's `first`.
FrameIndex nextSecond(const PlayerState& state, FrameIndex first) {
  return pairedSecond(state.intent, factsOf(state), first);
}

// What playback shows next: on from the wanted pair, which is the pair on
// screen or, once rewound, the one before the first.
void composePlayedNext(PlayerState& state) {
  const FrameIndex next1 = state.intent.want[0] + 1;
  if (composeNext(state, composerFor(state, next1), next1,
                  nextSecond(state, next1)))
    composeNext(state, composerFor(state, next1 + 1), next1 + 1,
                nextSecond(state, next1 + 1));
}

// Paused, the next key is most often a step: both pairs a step away are
// composed while the viewer looks.
void composeNeighbours(PlayerState& state) {
  // Chosen by direction, because the neighbours 6 and 8 of frame 7 are both even and composerFor
  // would give them the same composer.
  constexpr std::size_t kBehind = 0;
  constexpr std::size_t kAhead = 1;
  const FrameIndex at1 = state.intent.want[0];
  const FrameIndex at2 = state.intent.want[1];
  composeNext(state, state.composers[kAhead], at1 + 1, at2 + 1);
  composeNext(state, state.composers[kBehind], at1 - 1, at2 - 1);
}

}  // namespace

void composeAhead(PlayerState& state) {
  // takeComposed takes nothing without fitPicture, so composing ahead would be wasted work.
  if (!state.screen.fitPicture) return;
  if (state.intent.playing) {
    composePlayedNext(state);
  } else {
    composeNeighbours(state);
  }
}

}  // namespace drs
