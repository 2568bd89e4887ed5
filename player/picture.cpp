#include "player/picture.h"

#include "present/align.h"
#include "present/layout.h"
#include "present/zoom.h"

namespace drs {

void alignPair(PlayerState& state) {
  const cv::Size common = alignFrames(state.fitMode, state.frame1, state.frame2,
                                      state.aligned1, state.aligned2);
  state.commonWidth = common.width;
  state.commonHeight = common.height;
}

void placeViewRect(PlayerState& state) {
  state.viewRect = computeViewRect({state.commonWidth, state.commonHeight},
                                   state.zoom, state.centerX, state.centerY);
}

namespace {

Composition compositionNow(const PlayerState& state) {
  FitPicture fit;
  if (state.screen.fitPicture) {
    fit = [&state](cv::Size full) {
      return state.screen.fitPicture(state.windowTitle, full);
    };
  }
  return compositionFor(state.viewMode, state.viewRect, state.frame1,
                        state.frame2, fit);
}

PictureKey keyOf(const PlayerState& state, FrameIndex index1, FrameIndex index2,
                 const Composition& how) {
  return {index1, index2, state.fitMode, how};
}

bool takeComposed(PlayerState& state, const Composition& how) {
  if (!state.screen.fitPicture) return false;
  std::optional<ComposedPicture> picture =
      state.composer.take(keyOf(state, state.position1, state.position2, how));
  if (!picture) return false;
  state.frame1 = picture->aligned1;
  state.frame2 = picture->aligned2;
  state.display = picture->display;
  state.slot1 = picture->slot1;
  state.slot2 = picture->slot2;
  return true;
}

}  // namespace

void composeView(PlayerState& state) {
  composeFrames(compositionNow(state), state.frame1, state.frame2,
                state.display, state.slot1, state.slot2);
}

void fitWindowToView(PlayerState& state) {
  if (!state.screen.fitWindow) return;
  const cv::Size whole =
      wholeSize(state.viewMode, {state.commonWidth, state.commonHeight});
  if (whole.empty() || whole == state.windowFittedTo) return;
  state.windowFittedTo = whole;
  state.screen.fitWindow(state.windowTitle, whole);
}

void preparePicture(PlayerState& state) {
  // The rectangle and the composition need only the common size, which
  // aligning keeps.
  const cv::Size common = commonSize(state.frame1, state.frame2);
  state.commonWidth = common.width;
  state.commonHeight = common.height;
  fitWindowToView(state);
  placeViewRect(state);
  const Composition how = compositionNow(state);
  if (takeComposed(state, how)) return;
  alignPair(state);
  composeFrames(how, state.frame1, state.frame2, state.display, state.slot1,
                state.slot2);
}

void composeAhead(PlayerState& state) {
  if (!state.screen.fitPicture || !state.playing) return;
  const std::optional<StoredFrame> next1 =
      state.reel1.peek(state.position1 + 1);
  const std::optional<StoredFrame> next2 =
      state.reel2.peek(state.position2 + 1);
  if (!next1 || !next2) return;
  const cv::Size common = commonSize(next1->picture, next2->picture);
  if (common != cv::Size(state.commonWidth, state.commonHeight)) return;
  state.composer.start(keyOf(state, state.position1 + 1, state.position2 + 1,
                             compositionNow(state)),
                       next1->picture, next2->picture);
}

}  // namespace drs
