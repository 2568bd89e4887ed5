#pragma once
// What the picture shows of a frame, converted when it is shown: only the
// rectangle shown, by FFmpeg's scaler on several threads; shrunk by two or
// more, its planes averaged down first, so that the colours are converted
// near the size shown (see PlaneHalver). Enlarged, the
// rectangle's own pixels are converted and then placed as a picture's
// are (see placeRegion), so that the geometry and the sharp blocks from
// two times up are the same whichever reader gave the frame.

#include <algorithm>
#include <array>
#include <opencv2/core.hpp>

#include "frame/colour.h"
#include "frame/frame.h"
#include "frame/halve.h"
#include "frame/resample.h"
#include "frame/tonemap.h"

namespace drs {

// Every frame is shown as 8-bit BGR, whatever its reader gave.
constexpr int kShownType = CV_8UC3;
// Threads for the light steps (see lightBands_): two halve their time
// where composing is not beside other work.
constexpr int kLightStepThreads = 2;

class FrameConverter {
 public:
  explicit FrameConverter(int threads = 1)
      : scaler_(threads),
        bands_(threads),
        lightBands_(std::min(threads, kLightStepThreads)) {}

  // Fills destination (8-bit BGR) from `region` of the frame, in its
  // upright pixels, as placeRegion fills it from a picture: convert, then
  // finish.
  void place(const Frame& frame, const cv::Rect2d& region, Beyond beyond,
             cv::Mat& destination, const Rendering& rendering = {});
  // The scaler's part of placing the region at the size `to`, on threads
  // of the scaler's own, and the averaging of the planes before it: two
  // converters may convert side by side. Through linear light where the
  // rendering says so, the table's part at the size converted.
  void convert(const Frame& frame, const cv::Rect2d& region, cv::Size to,
               const Rendering& rendering = {});
  // The rest, on the vision library's threads: what was converted brought
  // to the destination, of the size `to` given to convert.
  void finish(Beyond beyond, cv::Mat& destination);
  // Instead of finish, where what was converted is already the picture
  // that finish would place, of the size `to` given to convert: those
  // pixels, the converter's (or the frame's own picture) until its next
  // conversion; empty, with finish still to come, where it is not.
  cv::Mat takeAsPlaced(cv::Size to);
  // The whole frame, upright, as 8-bit BGR: what a figure over the whole
  // frame and a test read. Its pixels are the converter's (or the
  // frame's own picture), until the converter's next conversion.
  cv::Mat whole(const Frame& frame, const Rendering& rendering = {});
  // The same at the frame's own depth: 16-bit BGR for a frame of more
  // than 8 bits, else as whole gives it.
  cv::Mat wholeAtDepth(const Frame& frame);
  // A picture of the size shown, kept from pass to pass while the size
  // stays, for what a view composes from this converter's frames.
  cv::Mat& shown(cv::Size size);

 private:
  // Video shrunk by two or more: its planes averaged down before the
  // colours are converted (see PlaneHalver); false where it is not
  // taken that way.
  bool convertHalved(const AVFrame& decoded, const ColourTags& tags,
                     const cv::Rect& bounds, int halvings);
  // The scaler's pass over `cut` to `size`, and the table's where the
  // rendering goes through linear light.
  void convertCut(const AVFrame& decoded, const ColourTags& tags,
                  const cv::Rect& cut, cv::Size size);

  ColourConverter scaler_;
  ToneTable table_;   // for the scaler's R'G'B'
  ToneTable planes_;  // for a frame's own 4:4:4 samples
  RowBands bands_;    // the tables' threads
  // The threads of the steps that cost a fraction of a millisecond a
  // frame, our 4:4:4 converter's and the last bilinear step's: each more
  // thread woken costs as much as its share of the rows under wine.
  RowBands lightBands_;
  Rendering rendering_;  // of the conversion under way
  PlaneHalver halver_;
  cv::Mat converted_;  // where the scaler writes, padded as it needs
  cv::Mat upright_;    // a turned frame's converted pixels, turned
  cv::Mat shown_;
  HalvingScratch halvings_;
  // Between convert and finish: what the region is taken from, and the
  // region in its pixels; empty where the region lies wholly beyond the
  // frame.
  cv::Mat source_;
  cv::Rect2d region_;
};

// One for each video of a pair, so that each keeps its scaler set up for
// its own frames.
using ConverterPair = std::array<FrameConverter, 2>;

// The two convert side by side (see composeFrames): each takes half of
// the cores.
inline ConverterPair convertersFor(int cores) {
  const int threads = cores > 1 ? cores / 2 : 1;
  return {FrameConverter(threads), FrameConverter(threads)};
}

// The part of a frame that `region` needs when it is brought to `to` from
// the part's own pixels: the region's pixels, and as many around it as
// the filters' taps reach, starting on `grid`, within the frame.
cv::Rect neededBounds(const cv::Rect2d& region, cv::Size frame, cv::Size grid,
                      cv::Size to);

}  // namespace drs
