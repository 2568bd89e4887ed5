#pragma once
// A frame's place in its video: the n-th frame in presentation order,
// counted from 0 as FFmpeg counts them.

#include <cstdint>

namespace drs {

using FrameIndex = std::int64_t;

// A frame whose place its reader cannot tell: the reel counts it on.
constexpr FrameIndex kIndexUnknown = -1;

}  // namespace drs
