#include "player/intent.h"

#include <algorithm>
#include <cmath>

namespace drs {
namespace {

constexpr double kMsPerSecond = 1000.0;
constexpr double kHalf = 0.5;

}  // namespace

FrameIndex seekTarget(const VideoFacts& video, FrameIndex from,
                      double offsetMs) {
  const double fps = video.framesPerSecond;
  if (!(fps > 0.0) || !std::isfinite(fps)) return std::max<FrameIndex>(0, from);
  const auto start = static_cast<double>(std::max<FrameIndex>(0, from));
  // Rounded as the library's own seek by time rounds.
  const double frame = start + offsetMs / kMsPerSecond * fps + kHalf;
  if (!(frame > 0.0)) return 0;
  const double count = video.frameCount;
  if (count > 0.0 && std::isfinite(count) && frame > count)
    return static_cast<FrameIndex>(count);
  if (!std::isfinite(frame) ||
      frame >= static_cast<double>(std::numeric_limits<FrameIndex>::max()))
    return std::max<FrameIndex>(0, from);
  return static_cast<FrameIndex>(frame);
}

void stepAhead(Intent& intent) {
  for (FrameIndex& want : intent.want) ++want;
}

void stepBack(Intent& intent) {
  for (FrameIndex& want : intent.want) want = std::max<FrameIndex>(0, want - 1);
}

void seekBy(Intent& intent, const Facts& facts, double offsetMs) {
  for (std::size_t video = 0; video < kVideos; ++video) {
    intent.want[video] = seekTarget(facts[video], intent.want[video], offsetMs);
  }
}

void pullBackInside(Intent& intent, const Facts& facts) {
  FrameIndex excess = 0;
  for (std::size_t video = 0; video < kVideos; ++video) {
    if (facts[video].length == kLengthUnknown) continue;
    excess = std::max(excess, intent.want[video] - (facts[video].length - 1));
  }
  for (FrameIndex& want : intent.want)
    want = std::max<FrameIndex>(0, want - excess);
}

void rewind(Intent& intent) {
  intent.playing = false;
  intent.want = {kBeforeFirst, kBeforeFirst};
}

}  // namespace drs
