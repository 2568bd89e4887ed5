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
  state.viewRect =
      computeViewRect({state.commonWidth, state.commonHeight}, state.zoom,
                      state.centerX, state.centerY);
}

void composeView(PlayerState& state) {
  FitPicture fit;
  if (state.screen.fitPicture) {
    fit = [&state](cv::Size full) {
      return state.screen.fitPicture(state.windowTitle, full);
    };
  }
  const Composition how = compositionFor(state.viewMode, state.viewRect,
                                         state.frame1, state.frame2, fit);
  composeFrames(how, state.frame1, state.frame2, state.display, state.slot1,
                state.slot2);
}

}  // namespace drs
