#include "present/layout.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "present/difference.h"

namespace drs {
namespace {

constexpr int kGreyChannels = 1;
constexpr int kColourChannels = 3;
constexpr int kColourAlphaChannels = 4;
constexpr double kByteMax = 255.0;
constexpr double kSignedByteOffset = 128.0;  // moves -128..127 to 0..255

struct DepthMapping {
  double scale;
  double offset;
};

// How a depth's usual range maps onto 0..255; floating point pictures are
// taken to lie in 0..1.
DepthMapping depthMapping(int depth) {
  switch (depth) {
    case CV_8S:
      return {1.0, kSignedByteOffset};
    case CV_16U:
      return {kByteMax / 65535.0, 0.0};
    case CV_16S:
      return {kByteMax / 65535.0, kSignedByteOffset};
    case CV_32S:
      return {kByteMax / 4294967295.0, kSignedByteOffset};
    case CV_32F:
    case CV_64F:
      return {kByteMax, 0.0};
    default:
      return {1.0, 0.0};
  }
}

cv::Mat toBytes(const cv::Mat& source) {
  if (source.depth() == CV_8U) return source;
  const DepthMapping mapping = depthMapping(source.depth());
  cv::Mat bytes;
  source.convertTo(bytes, CV_8U, mapping.scale, mapping.offset);
  return bytes;
}

// Channel counts other than grey, colour and colour with alpha are shown
// by their first channel, as grey.
cv::Mat toKnownChannels(const cv::Mat& bytes) {
  const int channels = bytes.channels();
  if (channels == kGreyChannels || channels == kColourChannels ||
      channels == kColourAlphaChannels) {
    return bytes;
  }
  cv::Mat first;
  cv::extractChannel(bytes, first, 0);
  return first;
}

int colourConversion(int fromChannels, int toChannels) {
  if (fromChannels == kGreyChannels) {
    return toChannels == kColourAlphaChannels ? cv::COLOR_GRAY2BGRA
                                              : cv::COLOR_GRAY2BGR;
  }
  if (toChannels == kGreyChannels) {
    return fromChannels == kColourAlphaChannels ? cv::COLOR_BGRA2GRAY
                                                : cv::COLOR_BGR2GRAY;
  }
  return fromChannels == kColourAlphaChannels ? cv::COLOR_BGRA2BGR
                                              : cv::COLOR_BGR2BGRA;
}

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

// The source as a picture of the destination's type.
cv::Mat convertedFor(const cv::Mat& source, const cv::Mat& destination) {
  if (source.type() == destination.type()) return source;
  cv::Mat bytes = toKnownChannels(toBytes(source));
  if (bytes.channels() == destination.channels()) return bytes;
  cv::Mat converted;
  cv::cvtColor(bytes, converted,
               colourConversion(bytes.channels(), destination.channels()));
  return converted;
}

// As many channels as the frame that has more, where that is a count a
// window can show; colour otherwise.
int displayType(const cv::Mat& frame1, const cv::Mat& frame2) {
  const int channels = std::max(frame1.channels(), frame2.channels());
  if (channels == kGreyChannels || channels == kColourChannels ||
      channels == kColourAlphaChannels) {
    return CV_8UC(channels);
  }
  return CV_8UC(kColourChannels);
}

// From this factor on, enlarging keeps pixels as blocks and shrinking
// averages them first.
constexpr int kSharpFactor = 2;

// Blending neighbours over a block of several screen pixels blurs exactly
// the detail that an enlargement is made to judge.
bool enlargesInBlocks(cv::Size from, cv::Size to) {
  return to.width >= kSharpFactor * from.width &&
         to.height >= kSharpFactor * from.height;
}

bool shrinksByHalf(cv::Size from, cv::Size to) {
  return from.width >= kSharpFactor * to.width &&
         from.height >= kSharpFactor * to.height;
}

// Bilinear shrinking by two or more skips pixels, and fine detail then
// shows as patterns that are not in the video (a checkerboard of single
// pixels, say, as stripes). Each halving averages two by two pixels, the
// library's fast case of area averaging, which costs a fraction of area
// averaging at the whole factor; bilinear does the rest, under two. An
// odd last row or column is left out of a halving, a shift of under half
// a shown pixel.
cv::Mat halvedToward(const cv::Mat& source, cv::Size to, cv::Mat& first,
                     cv::Mat& second) {
  cv::Mat current = source;
  cv::Mat* into = &first;
  while (shrinksByHalf(current.size(), to)) {
    const cv::Size even(current.cols & ~1, current.rows & ~1);
    cv::resize(current(cv::Rect({0, 0}, even)), *into,
               {even.width / 2, even.height / 2}, 0, 0, cv::INTER_AREA);
    current = *into;
    into = into == &first ? &second : &first;
  }
  return current;
}

}  // namespace

void placeInto(const cv::Mat& source, cv::Mat& destination) {
  const cv::Mat same = convertedFor(source, destination);
  if (same.size() == destination.size()) {
    same.copyTo(destination);
    return;
  }
  if (enlargesInBlocks(same.size(), destination.size())) {
    cv::resize(same, destination, destination.size(), 0, 0, cv::INTER_NEAREST);
    return;
  }
  cv::Mat first;
  cv::Mat second;
  const cv::Mat halved = halvedToward(same, destination.size(), first, second);
  cv::resize(halved, destination, destination.size(), 0, 0, cv::INTER_LINEAR);
}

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
                           const FitPicture& fit) {
  Composition how;
  how.viewMode = viewMode;
  how.viewRect = viewRect;
  how.type = displayType(frame1, frame2);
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
  if (how.viewMode == Difference) {
    display.create(how.shown, how.type);
    cv::Mat difference;
    differencePicture(frame1(how.viewRect), frame2(how.viewRect), how.gain,
                      difference);
    placeInto(difference, display);
    return;
  }
  switch (how.viewMode) {
    case First:
    case Second:
      display.create(how.shown, how.type);
      placeInto((how.viewMode == First ? frame1 : frame2)(how.viewRect),
                display);
      return;
    case Horizontal:
    case Vertical:
      display.create(how.shown, how.type);
      clearLeftover(
          display, {how.slot.width * across(how), how.slot.height * down(how)});
      slot1 = display(slotRect(0, how.viewMode, how.slot));
      slot2 = display(slotRect(1, how.viewMode, how.slot));
      placeInto(frame1(how.viewRect), slot1);
      placeInto(frame2(how.viewRect), slot2);
      return;
    default:
      return;
  }
}

bool operator==(const Composition& a, const Composition& b) {
  return a.viewMode == b.viewMode && a.viewRect == b.viewRect &&
         a.shown == b.shown && a.slot == b.slot && a.type == b.type &&
         a.gain == b.gain;
}

}  // namespace drs
