#include "present/layout.h"

#include <algorithm>

#include "present/align.h"
#include "present/difference.h"
#include "present/resample.h"

namespace drs {
namespace {

// The views that show one picture: either video alone, or what differs.
bool isSingle(int viewMode) {
  return viewMode == First || viewMode == Second || viewMode == Difference;
}

int across(const Composition& how) {
  return how.viewMode == Horizontal ? 2 : 1;
}

int down(const Composition& how) { return how.viewMode == Vertical ? 2 : 1; }

cv::Rect slotRect(int index, int viewMode, cv::Size slot) {
  if (viewMode == Horizontal)
    return {index * slot.width, 0, slot.width, slot.height};
  return {0, index * slot.height, slot.width, slot.height};
}

// Composing straight at the size the window shows saves a copy at full
// size and a second scaling of the whole picture on every pass.
cv::Size displaySize(const FitPicture& fit, cv::Size full) {
  if (!fit) return full;
  const cv::Size fitted = fit(full);
  return fitted.empty() ? full : fitted;
}

// Both slots get the same size, so that both videos are scaled alike; the
// column or row that an odd size leaves over stays black.
void clearLeftover(cv::Mat& display, cv::Size used) {
  const cv::Scalar black = cv::Scalar::all(0);
  display.colRange(used.width, display.cols).setTo(black);
  display.rowRange(used.height, display.rows).setTo(black);
}

// The shown rectangle of the common size, taken from the frame's own
// pixels in one resampling: a frame of another size is never brought to
// the common size first.
void placeFrame(const Composition& how, const cv::Mat& frame,
                cv::Mat& destination) {
  placeRegion(
      frame, onFramePixels(how.fitMode, how.viewRect, frame.size(), how.common),
      how.fitMode == Crop ? Beyond::Black : Beyond::Edge, destination);
}

// The difference is taken pixel by pixel at the common size, as the
// figure beside it is.
void composeDifference(const Composition& how, const cv::Mat& frame1,
                       const cv::Mat& frame2, cv::Mat& display) {
  cv::Mat first = frame1;
  cv::Mat second = frame2;
  cv::Mat buffer1;
  cv::Mat buffer2;
  alignFrames(how.fitMode, first, second, buffer1, buffer2);
  display.create(how.shown, how.type);
  cv::Mat difference;
  differencePicture(first(how.viewRect), second(how.viewRect), how.gain,
                    difference);
  placeInto(difference, display);
}

}  // namespace

cv::Size wholeSize(int viewMode, cv::Size common) {
  switch (viewMode) {
    case First:
    case Second:
    case Difference:
      return common;
    case Horizontal:
      return {2 * common.width, common.height};
    case Vertical:
      return {common.width, 2 * common.height};
    default:
      return {};
  }
}

Composition compositionFor(int viewMode, const cv::Rect& viewRect,
                           const cv::Mat& frame1, const cv::Mat& frame2,
                           const FitPicture& fit, int fitMode) {
  Composition how;
  how.viewMode = viewMode;
  how.viewRect = viewRect;
  how.fitMode = fitMode;
  how.common = commonSize(frame1, frame2);
  how.type = showableType(frame1, frame2);
  const cv::Size rect = viewRect.size();
  if (isSingle(how.viewMode)) {
    how.shown = displaySize(fit, rect);
    how.slot = how.shown;
    return how;
  }
  if (how.viewMode != Horizontal && how.viewMode != Vertical) return how;
  const cv::Size full(rect.width * across(how), rect.height * down(how));
  how.shown = displaySize(fit, full);
  how.slot = {how.shown.width / across(how), how.shown.height / down(how)};
  if (how.slot.empty()) {
    how.shown = full;
    how.slot = rect;
  }
  return how;
}

void composeFrames(const Composition& how, const cv::Mat& frame1,
                   const cv::Mat& frame2, cv::Mat& display, cv::Mat& slot1,
                   cv::Mat& slot2) {
  switch (how.viewMode) {
    case Difference:
      composeDifference(how, frame1, frame2, display);
      return;
    case First:
    case Second:
      display.create(how.shown, how.type);
      placeFrame(how, how.viewMode == First ? frame1 : frame2, display);
      return;
    case Horizontal:
    case Vertical:
      display.create(how.shown, how.type);
      clearLeftover(
          display, {how.slot.width * across(how), how.slot.height * down(how)});
      slot1 = display(slotRect(0, how.viewMode, how.slot));
      slot2 = display(slotRect(1, how.viewMode, how.slot));
      placeFrame(how, frame1, slot1);
      placeFrame(how, frame2, slot2);
      return;
    default:
      return;
  }
}

bool operator==(const Composition& a, const Composition& b) {
  return a.viewMode == b.viewMode && a.viewRect == b.viewRect &&
         a.fitMode == b.fitMode && a.common == b.common && a.shown == b.shown &&
         a.slot == b.slot && a.type == b.type && a.gain == b.gain;
}

}  // namespace drs
