#pragma once
// The coded values of one pixel of a frame, as its stream holds them: what
// a step of one level in a gradient is told by.

#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame.h"

namespace drs {

struct CodedSample {
  std::string family;  // "Y'CbCr", "R'G'B'", "Y'", "RGB"; "A" after alpha
  int bits = 0;
  std::vector<int> values;  // in the family's order
};

// The pixel at `upright` (in the frame's upright pixels): its luma and
// the chroma samples that cover it, at the stream's depth, undone of the
// frame's turn; a capture's picture gives its 8-bit RGB. Nothing outside
// the frame.
std::optional<CodedSample> codedSampleAt(const Frame& frame, cv::Point upright);

// "Y'CbCr 10-bit 512 480 530", say.
std::string describe(const CodedSample& sample);

}  // namespace drs
