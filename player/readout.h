#pragma once
// The pixel under the pointer, for the labels: where it lies in each
// frame's own pixels, its coded values and the RGB shown of it.

#include <optional>
#include <string>

#include "frame/sample.h"
#include "player/state.h"

namespace drs {

struct PixelReadout {
  cv::Point pixel;  // in the frame's upright pixels
  std::optional<CodedSample> coded;
  cv::Vec3b rgb;  // as shown, one to one: 8-bit R, G, B
};

// Of the pointer's place in video `video`'s frame on screen; nothing
// where the pointer is not over a video, or that frame has no pixel there
// (Crop's margin).
std::optional<PixelReadout> readoutOf(PlayerState& state, std::size_t video);

// "[1] x 120 y 45   Y'CbCr 10-bit 512 480 530   RGB 12 34 56".
std::string readoutLine(const std::optional<PixelReadout>& readout,
                        std::size_t video);
// The second's RGB less the first's there: "difference here RGB +3 -2 +0".
std::string differenceHere(const PixelReadout& first,
                           const PixelReadout& second);

}  // namespace drs
