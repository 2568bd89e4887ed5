/*
 * Turns key and mouse actions into changes of an Intent: the frame wanted of each video, the
 * offset between them, the view, the zoom and the drag. Nothing is decoded or drawn here; what
 * must be known of the videos comes in as Facts, whose exact times are asked first and whose frame
 * rate stands in where they give none. Moves in time set the first video's frame and derive the
 * second's through pairedSecond, while steps move both alike. A rewound pair is held as numbers
 * one below the first shown, so functions that clamp to firstShown also end that state.
 */
#include "player/intent.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "present/zoom.h"

namespace drs {
namespace {

constexpr double kHalf = 0.5;

// The last frame of a video as far as anything tells; -1 where nothing
// does.
FrameIndex lastFrame(const VideoFacts& video) {
  // A known length of 0 gives -1, the same answer as an unknown one.
  if (video.length != kLengthUnknown) return video.length - 1;
  const double count = video.frameCount;
  // Written as a negated comparison so that NaN is refused too; the upper bound keeps the cast
  // below within the type's range.
  if (!(count >= 1.0) || !std::isfinite(count) ||
      count >= static_cast<double>(std::numeric_limits<FrameIndex>::max()))
    return -1;
  return static_cast<FrameIndex>(count) - 1;
}

// With offset 3, a pair stepped back from 0 and 3 to -1 and 2 returns to 0 and 3.
void holdAtFirstShown(Intent& intent) {
  for (std::size_t video = 0; video < kVideos; ++video) {
    intent.want[video] =
        std::max(firstShown(intent, video), intent.want[video]);
  }
}

// Negative steps zoom out, as the power then falls below 1 for a step factor above 1.
double zoomedBy(double zoom, int steps) {
  return std::clamp(zoom * std::pow(kZoomStep, steps), kMinZoom, kMaxZoom);
}

}  // namespace

bool isRewound(const Intent& intent) {
  return intent.want[0] < firstShown(intent, 0) ||
         intent.want[1] < firstShown(intent, 1);
}

// The video that is ahead skips the frames that have no partner: offset 3 gives 0 for the first
// and 3 for the second, offset -3 gives 3 and 0.
FrameIndex firstShown(const Intent& intent, std::size_t video) {
  const FrameIndex ahead = video == 0 ? -intent.offset : intent.offset;
  return std::max<FrameIndex>(0, ahead);
}

FrameIndex seekTarget(const VideoFacts& video, FrameIndex from,
                      double offsetMs) {
  if (video.frameByTime) {
    if (const std::optional<FrameIndex> timed =
            video.frameByTime(std::max<FrameIndex>(0, from), offsetMs))
      return *timed;
  }
  // Without exact times the target is reckoned by rate: from frame 100 at 25 fps, 5000 ms on gives
  // 225.5 with the rounding half, cut to 225. Without a usable rate the seek stays where it is.
  const double fps = video.framesPerSecond;
  if (!(fps > 0.0) || !std::isfinite(fps)) return std::max<FrameIndex>(0, from);
  const auto start = static_cast<double>(std::max<FrameIndex>(0, from));
  // Rounded as the library's own seek by time rounds.
  const double frame = start + offsetMs / kMsPerSecond * fps + kHalf;
  if (!(frame > 0.0)) return 0;
  const double count = video.frameCount;
  // Tested before the check for finite numbers, so even an infinite target is capped where a count
  // is known.
  if (count > 0.0 && std::isfinite(count) && frame > count)
    return static_cast<FrameIndex>(count);
  if (!std::isfinite(frame) ||
      frame >= static_cast<double>(std::numeric_limits<FrameIndex>::max()))
    return std::max<FrameIndex>(0, from);
  return static_cast<FrameIndex>(frame);
}

namespace {

// By rate, frame 50 at 25 fps stands at 2000 ms.
std::optional<double> msAfterFirst(const VideoFacts& video, FrameIndex frame) {
  if (video.msFromFirst) {
    if (const std::optional<double> timed = video.msFromFirst(frame))
      return timed;
  }
  const double fps = video.framesPerSecond;
  if (!(fps > 0.0) || !std::isfinite(fps)) return std::nullopt;
  return static_cast<double>(frame) * kMsPerSecond / fps;
}

std::optional<FrameIndex> frameAt(const VideoFacts& video, double ms) {
  if (video.shownAt) {
    if (const std::optional<FrameIndex> timed = video.shownAt(ms)) return timed;
  }
  const double fps = video.framesPerSecond;
  if (!(fps > 0.0) || !std::isfinite(fps)) return std::nullopt;
  // A frame due at that very time, but for rounding, has come.
  constexpr double kRoundingFrames = 1e-6;
  // The frame on screen at a time is the last one begun, hence the floor. The small addition lets
  // 59.9999999 count as 60 and not as 59.
  const double frame = std::floor(ms / kMsPerSecond * fps + kRoundingFrames);
  if (!(frame >= 0.0) ||
      frame >= static_cast<double>(std::numeric_limits<FrameIndex>::max()))
    return std::nullopt;
  return static_cast<FrameIndex>(frame);
}

// The second's frame the map pairs with the first's `first`, counted as
// if by number with the offset it was found at.
FrameIndex matchedSecond(const Intent& intent, FrameIndex first) {
  const std::vector<FrameIndex>& map = intent.matchMap->secondOfFirst;
  const auto size = static_cast<FrameIndex>(map.size());
  // Walks back to the nearest frame with a known match, so a gap in the map repeats the match
  // before it. In a map of 0, 1, unknown, 4, frame 2 takes the 1.
  for (FrameIndex at = std::min(first, size - 1); at >= 0; --at) {
    const FrameIndex second = map[static_cast<std::size_t>(at)];
    if (second == kIndexUnknown) continue;
    // Past the map, the frames go on in turn.
    const FrameIndex past = first >= size ? first - at : 0;
    // With that map and matchedOffset 0, frame 5 lies two past the last entry and gives 6. The
    // offset is taken off because pairedSecond adds the current one: while both are equal, the
    // map's own number comes out.
    return second + past - intent.matchedOffset;
  }
  // An empty map, or none known up to here, pairs by number.
  return first;
}

}  // namespace

// The partner by number is the starting value, and stays where a map or a time is missing. By
// time, frame 50 at 25 fps is 2000 ms, which is frame 100 of a second video at 50 fps. The offset
// is added last, in frames of the second video, and the result is never below 0.
FrameIndex pairedSecond(const Intent& intent, const Facts& facts,
                        FrameIndex first) {
  FrameIndex paired = first;
  if (intent.pairBy == PairBy::Matched && intent.matchMap && first >= 0)
    paired = matchedSecond(intent, first);
  if (intent.pairBy == PairBy::Time && first >= 0) {
    const std::optional<double> ms = msAfterFirst(facts[0], first);
    std::optional<FrameIndex> at;
    if (ms) at = frameAt(facts[1], *ms);
    if (at) paired = *at;
  }
  return std::max<FrameIndex>(0, paired + intent.offset);
}

void keepPairing(Intent& intent, const Facts& facts) {
  // By number the moves themselves keep the distance, and a rewound pair must keep its numbers
  // below the first shown or it would no longer count as rewound.
  if (intent.pairBy == PairBy::Number || isRewound(intent)) return;
  intent.want[1] = pairedSecond(intent, facts, intent.want[0]);
}

// From a rewound pair this lands exactly on the first pair: with offset 3, -1 and 2 become 0 and
// 3.
void stepAhead(Intent& intent) {
  for (FrameIndex& want : intent.want) ++want;
  holdAtFirstShown(intent);
}

void stepBack(Intent& intent) {
  for (FrameIndex& want : intent.want) --want;
  holdAtFirstShown(intent);
}

void seekBy(Intent& intent, const Facts& facts, double offsetMs) {
  // The first video's time moves the pair: each video sought by its own
  // time would land where its own length and rate take it, and the pair
  // would come apart.
  intent.want[0] = std::max(seekTarget(facts[0], intent.want[0], offsetMs),
                            firstShown(intent, 0));
  intent.want[1] = pairedSecond(intent, facts, intent.want[0]);
}

// Both go back by the larger overrun, so their distance stays: lengths 100 and 90 with 95 wanted
// of both give an excess of 6, and 89 for both. Starting from 0, the excess cannot push a pair
// ahead; a video of unknown length sets no bound.
void pullBackInside(Intent& intent, const Facts& facts) {
  FrameIndex excess = 0;
  for (std::size_t video = 0; video < kVideos; ++video) {
    if (facts[video].length == kLengthUnknown) continue;
    excess = std::max(excess, intent.want[video] - (facts[video].length - 1));
  }
  for (FrameIndex& want : intent.want) want -= excess;
  holdAtFirstShown(intent);
}

void rewind(Intent& intent) {
  intent.playing = false;
  for (std::size_t video = 0; video < kVideos; ++video)
    intent.want[video] = firstShown(intent, video) - 1;
}

void moveSecond(Intent& intent, FrameIndex frames) {
  // Read before the offset changes, since isRewound measures against it.
  const bool rewound = isRewound(intent);
  // Example: from 5 and 2, a move by -4 takes the second to 0 with 2 of the 4 used. The first goes
  // on by the other 2 to 7, and the offset falls from -3 to -7, still the distance between them.
  if (!rewound && intent.want[1] + frames < 0) {
    // The second has no frame before its first: the first moves ahead by
    // what is left, and the offset goes below 0.
    const FrameIndex second = -intent.want[1];
    intent.offset += frames;
    intent.want[1] += second;
    intent.want[0] -= frames - second;
    holdAtFirstShown(intent);
    return;
  }
  intent.offset += frames;
  if (rewound) {
    // rewind stops playback, which a change of offset must not do, so the flag is put back.
    const bool playing = intent.playing;
    rewind(intent);
    intent.playing = playing;
    return;
  }
  intent.want[1] += frames;
  holdAtFirstShown(intent);
}

void clearOffset(Intent& intent) { moveSecond(intent, -intent.offset); }

// The first frame is clamped before the second is derived, so the second cannot fall below 0: with
// offset -3, asking for 0 gives 3 and 0.
void startPausedAt(Intent& intent, FrameIndex first) {
  intent.playing = false;
  intent.want[0] = std::max(first, firstShown(intent, 0));
  intent.want[1] = intent.want[0] + intent.offset;
}

void startWithOffset(Intent& intent, FrameIndex offset) {
  intent.offset = offset;
  for (std::size_t video = 0; video < kVideos; ++video)
    intent.want[video] = firstShown(intent, video);
}

void showFirstPair(Intent& intent) {
  intent.playing = false;
  for (std::size_t video = 0; video < kVideos; ++video)
    intent.want[video] = firstShown(intent, video);
}

// Counts how far both can go from their first pair and takes the smaller. Last frames 99 and 89
// with offset 3 allow 99 and 86 steps, so the pair is 86 and 89.
void showLastPair(Intent& intent, const Facts& facts) {
  FrameIndex frames = std::numeric_limits<FrameIndex>::max();
  for (std::size_t video = 0; video < kVideos; ++video) {
    const FrameIndex last = lastFrame(facts[video]);
    // Where an end is unknown nothing changes, and playback goes on.
    if (last < 0) return;
    frames = std::min(frames, last - firstShown(intent, video));
  }
  // The offset reaches past a video's end, so there is no pair to show.
  if (frames < 0) return;
  intent.playing = false;
  for (std::size_t video = 0; video < kVideos; ++video)
    intent.want[video] = firstShown(intent, video) + frames;
}

int differenceGain(const Intent& intent) {
  return kDifferenceGains[intent.gainStep % kDifferenceGains.size()];
}

void showSplit(Intent& intent) {
  if (intent.viewMode == Split) {
    intent.splitAcross = !intent.splitAcross;
    return;
  }
  intent.viewMode = Split;
}

// From a view other than the first video's alone, this goes to the first.
void flick(Intent& intent) {
  intent.viewMode = intent.viewMode == First ? Second : First;
}

// The press that enters the view keeps the gain last used; further presses step through the gains
// and wrap round.
void showDifference(Intent& intent) {
  if (intent.viewMode == Difference) {
    intent.gainStep = (intent.gainStep + 1) % kDifferenceGains.size();
    return;
  }
  intent.viewMode = Difference;
}

void zoomAbout(Intent& intent, cv::Size common, cv::Point2f at, int steps) {
  zoomTo(intent, common, at, zoomedBy(intent.zoom, steps));
}

void toggleOneToOne(Intent& intent, cv::Size common, cv::Point2f at,
                    double oneToOne) {
  // The exact comparison tells whether the zoom still is the one set here. If it was changed
  // since, the press stores the new place and goes to one to one again.
  if (intent.beforeOneToOne && intent.zoom == intent.oneToOne) {
    const ZoomPlace before = *intent.beforeOneToOne;
    intent.zoom = before.zoom;
    intent.centerX = before.centerX;
    intent.centerY = before.centerY;
    intent.beforeOneToOne.reset();
    return;
  }
  intent.beforeOneToOne =
      ZoomPlace{intent.zoom, intent.centerX, intent.centerY};
  zoomTo(intent, common, at, oneToOne);
  // Read back after zoomTo, which may have clamped it; with the value asked for, the comparison
  // above could fail and the way back be lost.
  intent.oneToOne = intent.zoom;
}

void zoomTo(Intent& intent, cv::Size common, cv::Point2f at, double zoom) {
  if (common.empty()) return;
  float centerX = intent.centerX;
  float centerY = intent.centerY;
  const cv::Rect shown = computeViewRect(common, intent.zoom, centerX, centerY);
  if (shown.empty()) return;
  // Where the point stands in the shown part, kept as the part changes.
  const double fractionX = (at.x - static_cast<double>(shown.x)) / shown.width;
  const double fractionY = (at.y - static_cast<double>(shown.y)) / shown.height;
  // Example in one direction: at width 1000 and zoom 1, a point at 250 has fraction 0.25. Zoom 2
  // shows 500, so the centre becomes (250 + 0.25 * 500) / 1000 = 0.375; the view starts at 125 and
  // the point is again a quarter in.
  intent.zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  const double width = common.width / intent.zoom;
  const double height = common.height / intent.zoom;
  intent.centerX =
      static_cast<float>((at.x + (kHalf - fractionX) * width) / common.width);
  intent.centerY =
      static_cast<float>((at.y + (kHalf - fractionY) * height) / common.height);
}

// Keeps the centre from the start of the drag, so dragTo works from the whole distance and
// rounding does not add up over the moves.
void beginDrag(Intent& intent, cv::Point2f at, double videoPerScreen) {
  intent.drag = {true, at, videoPerScreen, intent.centerX, intent.centerY};
}

void dragTo(Intent& intent, cv::Size common, cv::Point2f to) {
  const Drag& drag = intent.drag;
  if (!drag.active || common.empty()) return;
  const double movedX = (to.x - drag.from.x) * drag.videoPerScreen;
  const double movedY = (to.y - drag.from.y) * drag.videoPerScreen;
  // Subtracted so that the picture follows the pointer: 100 screen pixels right at 0.5 video
  // pixels each is 50, which moves the centre of a 1000 wide picture left by 0.05.
  intent.centerX = static_cast<float>(drag.centerX - movedX / common.width);
  intent.centerY = static_cast<float>(drag.centerY - movedY / common.height);
}

void endDrag(Intent& intent) { intent.drag.active = false; }

}  // namespace drs
