#include "present/layout.h"

#include <algorithm>
#include <array>

#include "present/align.h"
#include "present/difference.h"
#include "present/split.h"

namespace drs {
namespace {

// The views that show one picture: either video alone, or what differs.
bool isSingle(int viewMode) {
  return viewMode == First || viewMode == Second || viewMode == Difference ||
         viewMode == Split;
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
Beyond beyondOf(const Composition& how) {
  return how.fitMode == Crop ? Beyond::Black : Beyond::Edge;
}

cv::Rect2d regionOf(const Composition& how, const Frame& frame) {
  return onFramePixels(how.fitMode, how.viewRect, frame.size(), how.common);
}

void placeFrame(const Composition& how, const Frame& frame,
                FrameConverter& converter, cv::Mat& destination) {
  converter.place(frame, regionOf(how, frame), beyondOf(how), destination,
                  how.rendering);
}

// Both videos' conversions at once: each is one pass of the scaler, whose
// own threads wait on its slowest slice, so two passes side by side keep
// the cores busier than two in turn. The second runs on the composer's
// thread beside, kept from pair to pair (see BesideThread).
void convertBoth(const Composition& how, const Frame& frame1,
                 const Frame& frame2, ConverterPair& converters,
                 BesideThread& beside, cv::Size to) {
  beside.run(
      [&] {
        converters[1].convert(frame2, regionOf(how, frame2), to, how.rendering);
      },
      [&] {
        converters[0].convert(frame1, regionOf(how, frame1), to, how.rendering);
      });
}

// What follows the conversions runs on the library's threads.
void placeBoth(const Composition& how, const Frame& frame1, const Frame& frame2,
               ConverterPair& converters, BesideThread& beside, cv::Mat& place1,
               cv::Mat& place2) {
  convertBoth(how, frame1, frame2, converters, beside, place1.size());
  converters[0].finish(beyondOf(how), place1);
  converters[1].finish(beyondOf(how), place2);
}

// The converted pixels as shown, without a copy where they are already
// the picture, as they are at zoom 1 and up to the fit.
cv::Mat shownOf(const Composition& how, FrameConverter& converter) {
  cv::Mat placed = converter.takeAsPlaced(how.shown);
  if (!placed.empty()) return placed;
  cv::Mat& shown = converter.shown(how.shown);
  converter.finish(beyondOf(how), shown);
  return shown;
}

// Both videos at the size shown, each as its view alone would show it:
// what the views that compare them pixel by pixel are made of.
std::array<cv::Mat, 2> shownBoth(const Composition& how, const Frame& frame1,
                                 const Frame& frame2, ConverterPair& converters,
                                 BesideThread& beside) {
  convertBoth(how, frame1, frame2, converters, beside, how.shown);
  return {shownOf(how, converters[0]), shownOf(how, converters[1])};
}

// The difference is taken pixel by pixel from the very rectangles that
// the views of both show, at the size shown: what is converted once is
// compared once. It stays on the coded values, as FFmpeg's filters compare
// them, however the other views show the videos.
void composeDifference(const Composition& how, const Frame& frame1,
                       const Frame& frame2, ConverterPair& converters,
                       BesideThread& beside, cv::Mat& display) {
  Composition coded = how;
  coded.rendering = {};
  const std::array<cv::Mat, 2> shown =
      shownBoth(coded, frame1, frame2, converters, beside);
  display.create(how.shown, kShownType);
  differencePicture(shown[0], shown[1], how.gain, display);
}

// Each side taken from its own video: the picture costs one copy of it
// beside the conversions, where side by side copies both videos.
void composeSplit(const Composition& how, const Frame& frame1,
                  const Frame& frame2, ConverterPair& converters,
                  BesideThread& beside, cv::Mat& display) {
  const std::array<cv::Mat, 2> shown =
      shownBoth(how, frame1, frame2, converters, beside);
  splitPicture(shown[0], shown[1],
               dividerAt(how.shown, how.splitAt, how.splitAcross),
               how.splitAcross, display);
}

}  // namespace

cv::Size wholeSize(int viewMode, cv::Size common) {
  switch (viewMode) {
    case First:
    case Second:
    case Difference:
    case Split:
      return common;
    case Horizontal:
      return {2 * common.width, common.height};
    case Vertical:
      return {common.width, 2 * common.height};
    default:
      return {};
  }
}

std::optional<cv::Point2f> videoPointAt(const Composition& how,
                                        cv::Point2f at) {
  if (how.slot.empty() || how.viewRect.empty()) return std::nullopt;
  if (how.viewMode == Horizontal && at.x >= static_cast<float>(how.slot.width))
    at.x -= static_cast<float>(how.slot.width);
  if (how.viewMode == Vertical && at.y >= static_cast<float>(how.slot.height))
    at.y -= static_cast<float>(how.slot.height);
  if (at.x < 0 || at.y < 0 || at.x >= static_cast<float>(how.slot.width) ||
      at.y >= static_cast<float>(how.slot.height))
    return std::nullopt;
  const auto across = static_cast<float>(how.viewRect.width) /
                      static_cast<float>(how.slot.width);
  const auto down = static_cast<float>(how.viewRect.height) /
                    static_cast<float>(how.slot.height);
  return cv::Point2f(
      static_cast<float>(how.viewRect.x) + (at.x + 0.5F) * across,
      static_cast<float>(how.viewRect.y) + (at.y + 0.5F) * down);
}

Composition compositionFor(int viewMode, const cv::Rect& viewRect,
                           cv::Size frame1, cv::Size frame2,
                           const FitPicture& fit, int fitMode) {
  Composition how;
  how.viewMode = viewMode;
  how.viewRect = viewRect;
  how.fitMode = fitMode;
  how.common = commonSize(frame1, frame2);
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

void composeFrames(const Composition& how, const Frame& frame1,
                   const Frame& frame2, ConverterPair& converters,
                   cv::Mat& display, cv::Mat& slot1, cv::Mat& slot2) {
  BesideThread beside;
  composeFrames(how, frame1, frame2, converters, beside, display, slot1, slot2);
}

void composeFrames(const Composition& how, const Frame& frame1,
                   const Frame& frame2, ConverterPair& converters,
                   BesideThread& beside, cv::Mat& display, cv::Mat& slot1,
                   cv::Mat& slot2) {
  switch (how.viewMode) {
    case Difference:
      composeDifference(how, frame1, frame2, converters, beside, display);
      return;
    case Split:
      composeSplit(how, frame1, frame2, converters, beside, display);
      return;
    case First:
    case Second: {
      const bool first = how.viewMode == First;
      display.create(how.shown, kShownType);
      placeFrame(how, first ? frame1 : frame2, converters[first ? 0 : 1],
                 display);
      return;
    }
    case Horizontal:
    case Vertical:
      display.create(how.shown, kShownType);
      clearLeftover(
          display, {how.slot.width * across(how), how.slot.height * down(how)});
      slot1 = display(slotRect(0, how.viewMode, how.slot));
      slot2 = display(slotRect(1, how.viewMode, how.slot));
      placeBoth(how, frame1, frame2, converters, beside, slot1, slot2);
      return;
    default:
      return;
  }
}

bool operator==(const Composition& a, const Composition& b) {
  return a.viewMode == b.viewMode && a.viewRect == b.viewRect &&
         a.fitMode == b.fitMode && a.common == b.common && a.shown == b.shown &&
         a.slot == b.slot && a.gain == b.gain && a.splitAt == b.splitAt &&
         a.splitAcross == b.splitAcross && a.rendering == b.rendering;
}

}  // namespace drs
