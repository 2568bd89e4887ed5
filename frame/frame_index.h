#pragma once
// A frame's place in its video: the n-th frame in presentation order,
// counted from 0 as FFmpeg counts them.

#include <cstdint>
#include <limits>

namespace drs {

using FrameIndex = std::int64_t;

// A place not known: a frame whose reader cannot tell it (the reel counts
// it on), or where a reader stands after it lost its way.
constexpr FrameIndex kIndexUnknown = -1;
// A length not known yet, or never told: past every index, so that no
// frame is taken for the last.
constexpr FrameIndex kLengthUnknown = std::numeric_limits<FrameIndex>::max();

}  // namespace drs
