#include "frame/resample.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "frame/bilinear.h"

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

// From this factor on, enlarging keeps pixels as blocks and shrinking
// averages them first.
constexpr int kSharpFactor = 2;

// Blending neighbours over a block of several screen pixels blurs exactly
// the detail that an enlargement is made to judge.
bool enlargesInBlocks(cv::Size2d from, cv::Size2d to) {
  return to.width >= kSharpFactor * from.width &&
         to.height >= kSharpFactor * from.height;
}

bool shrinksByHalf(cv::Size2d from, cv::Size2d to) {
  return from.width >= kSharpFactor * to.width &&
         from.height >= kSharpFactor * to.height;
}

// Source pixels kept around a region when only its part is halved: the
// taps of the bilinear step reach a pixel past the region's edge, and a
// halving of an edge's pair reaches one more.
constexpr int kHalvingMargin = 4;

// The even-aligned part of the picture that a region needs, with room for
// the filters' taps; empty where the picture is too small to halve.
cv::Rect halvingBounds(cv::Size picture, const cv::Rect2d& region) {
  const int left =
      std::max(0, static_cast<int>(std::floor(region.x)) - kHalvingMargin) & ~1;
  const int top =
      std::max(0, static_cast<int>(std::floor(region.y)) - kHalvingMargin) & ~1;
  const int right = std::min(
      picture.width,
      static_cast<int>(std::ceil(region.x + region.width)) + kHalvingMargin);
  const int bottom = std::min(
      picture.height,
      static_cast<int>(std::ceil(region.y + region.height)) + kHalvingMargin);
  return {left, top, std::max(0, right - left) & ~1,
          std::max(0, bottom - top) & ~1};
}

// Bilinear shrinking by two or more skips pixels, and fine detail then
// shows as patterns that are not in the video (a checkerboard of single
// pixels, say, as stripes). Each halving averages two by two pixels, the
// library's fast case of area averaging, which costs a fraction of area
// averaging at the whole factor; bilinear does the rest, under two. An
// odd last row or column is left out of a halving, a shift of under half
// a shown pixel.
// Only the part of the source that the region needs is halved, and the
// region follows into the halved picture's pixels.
cv::Mat halvedAround(const cv::Mat& source, cv::Rect2d& region, cv::Size to,
                     HalvingScratch& scratch) {
  cv::Mat& first = scratch.first;
  cv::Mat& second = scratch.second;
  cv::Mat current = source;
  cv::Mat* into = &first;
  while (shrinksByHalf(region.size(), to)) {
    const cv::Rect bounds = halvingBounds(current.size(), region);
    if (bounds.width < kSharpFactor || bounds.height < kSharpFactor) break;
    cv::resize(current(bounds), *into, {bounds.width / 2, bounds.height / 2}, 0,
               0, cv::INTER_AREA);
    region = {(region.x - bounds.x) / 2, (region.y - bounds.y) / 2,
              region.width / 2, region.height / 2};
    current = *into;
    into = into == &first ? &second : &first;
  }
  return current;
}

bool onWholePixels(const cv::Rect2d& region) {
  return region.x == std::floor(region.x) && region.y == std::floor(region.y) &&
         region.width == std::floor(region.width) &&
         region.height == std::floor(region.height);
}

// Where [from, to) of a region `length` long lands in a span `span` long,
// where that is whole pixels.
bool wholeSpan(int from, int to, int length, int span, int& start, int& end) {
  const long long first = static_cast<long long>(from) * span;
  const long long last = static_cast<long long>(to) * span;
  if (first % length != 0 || last % length != 0) return false;
  start = static_cast<int>(first / length);
  end = static_cast<int>(last / length);
  return true;
}

// A region of whole pixels that reaches past the source onto black: the
// source's part of it placed alone, the rest black, where that part lands
// on whole pixels of the destination; false, with nothing written, where
// it does not.
bool placeInsideOnBlack(const cv::Mat& source, const cv::Rect& region,
                        cv::Mat& destination, HalvingScratch& scratch) {
  const cv::Rect inside = region & cv::Rect({0, 0}, source.size());
  if (inside.empty()) {
    destination.setTo(cv::Scalar::all(0));
    return true;
  }
  cv::Rect landed;
  int right = 0;
  int bottom = 0;
  if (!wholeSpan(inside.x - region.x, inside.br().x - region.x, region.width,
                 destination.cols, landed.x, right) ||
      !wholeSpan(inside.y - region.y, inside.br().y - region.y, region.height,
                 destination.rows, landed.y, bottom)) {
    return false;
  }
  landed.width = right - landed.x;
  landed.height = bottom - landed.y;
  if (landed.empty()) return false;
  blackenAround(destination, landed);
  cv::Mat place = destination(landed);
  placeInto(source(inside), place, scratch);
  return true;
}

// One resampling from the region's own pixels, the filters chosen as
// placeInto chooses them: the region need not lie on whole pixels.
void resampleRegion(const cv::Mat& source, cv::Rect2d region, Beyond beyond,
                    cv::Mat& destination, HalvingScratch& scratch) {
  const cv::Size to = destination.size();
  cv::Mat from = convertedFor(source, destination);
  int interpolation = cv::INTER_LINEAR;
  if (enlargesInBlocks(region.size(), to)) {
    interpolation = cv::INTER_NEAREST;
  } else {
    from = halvedAround(from, region, to, scratch);
  }
  // Each destination pixel's centre, mapped to the source's pixel grid.
  const double across = region.width / to.width;
  const double down = region.height / to.height;
  const cv::Matx23d toSource(across, 0.0, region.x + (across - 1.0) / 2.0, 0.0,
                             down, region.y + (down - 1.0) / 2.0);
  cv::warpAffine(
      from, destination, toSource, to, interpolation | cv::WARP_INVERSE_MAP,
      beyond == Beyond::Black ? cv::BORDER_CONSTANT : cv::BORDER_REPLICATE,
      cv::Scalar::all(0));
}

}  // namespace

void placeInto(const cv::Mat& source, cv::Mat& destination,
               HalvingScratch& scratch) {
  const cv::Mat same = convertedFor(source, destination);
  if (same.size() == destination.size()) {
    same.copyTo(destination);
    return;
  }
  if (enlargesInBlocks(same.size(), destination.size())) {
    cv::resize(same, destination, destination.size(), 0, 0, cv::INTER_NEAREST);
    return;
  }
  cv::Rect2d whole(0.0, 0.0, same.cols, same.rows);
  const cv::Mat halved = halvedAround(same, whole, destination.size(), scratch);
  if (halved.type() == CV_8UC3) {
    resizeBilinear(halved, destination, scratch.bands);
    return;
  }
  cv::resize(halved, destination, destination.size(), 0, 0, cv::INTER_LINEAR);
}

void placeInto(const cv::Mat& source, cv::Mat& destination) {
  HalvingScratch scratch;
  placeInto(source, destination, scratch);
}

void placeRegion(const cv::Mat& source, const cv::Rect2d& region, Beyond beyond,
                 cv::Mat& destination, HalvingScratch& scratch) {
  if (onWholePixels(region)) {
    const cv::Rect cut(region);
    if ((cut & cv::Rect({0, 0}, source.size())) == cut) {
      placeInto(source(cut), destination, scratch);
      return;
    }
    if (beyond == Beyond::Black &&
        placeInsideOnBlack(source, cut, destination, scratch)) {
      return;
    }
  }
  resampleRegion(source, region, beyond, destination, scratch);
}

void placeRegion(const cv::Mat& source, const cv::Rect2d& region, Beyond beyond,
                 cv::Mat& destination) {
  HalvingScratch scratch;
  placeRegion(source, region, beyond, destination, scratch);
}

cv::Mat placedAsIs(const cv::Mat& source, const cv::Rect2d& region,
                   cv::Size size, int type) {
  if (!onWholePixels(region) || source.type() != type) return {};
  const cv::Rect cut(region);
  if (cut.size() != size || (cut & cv::Rect({0, 0}, source.size())) != cut)
    return {};
  return source(cut);
}

void blackenAround(cv::Mat& canvas, const cv::Rect& placed) {
  const cv::Scalar black = cv::Scalar::all(0);
  canvas.rowRange(0, placed.y).setTo(black);
  canvas.rowRange(placed.y + placed.height, canvas.rows).setTo(black);
  cv::Mat band = canvas.rowRange(placed.y, placed.y + placed.height);
  band.colRange(0, placed.x).setTo(black);
  band.colRange(placed.x + placed.width, canvas.cols).setTo(black);
}

}  // namespace drs
