#pragma once
// What the viewer wants: for each video the index wanted on screen, and
// how the pair is to be played and shown. Keys change only this record;
// the loop then brings the screen to it, as soon as the frames are there.

#include <array>
#include <cstdint>
#include <limits>

#include "present/view.h"
#include "reel/store.h"

namespace drs {

constexpr FrameIndex kBeforeFirst = -1;  // where a rewound video stands
constexpr std::size_t kVideos = 2;
// The end of a video whose end nobody has reached yet.
constexpr FrameIndex kLengthUnknown = std::numeric_limits<FrameIndex>::max();

struct Intent {
  // The frame of each video wanted on screen, or kBeforeFirst once both
  // are rewound: the pair on screen then stays until the next frame.
  std::array<FrameIndex, kVideos> want{kBeforeFirst, kBeforeFirst};
  bool playing = true;
  int viewMode = Horizontal;
  int fitMode = Scale;
  double zoom = 1.0;
  float centerX = 0.5F;
  float centerY = 0.5F;
  std::int32_t baseDelayMs = 40;
  std::int32_t frameDelayMs = 40;
};

// What the keys need to know of a video: its rate and length as the file
// tells them, and the first index with no frame where that is known.
struct VideoFacts {
  double framesPerSecond = 0.0;
  double frameCount = 0.0;
  FrameIndex length = kLengthUnknown;
};
using Facts = std::array<VideoFacts, kVideos>;

// The index a seek of offsetMs lands on from frame `from` (kBeforeFirst
// counts as the first frame): that many frame periods on at the video's
// rate, held between the first frame and the frame count the file tells.
// Counted from the frame itself, not from the time the file gives it, so
// that two videos of one rate land on one index whatever time their
// first frames carry.
FrameIndex seekTarget(const VideoFacts& video, FrameIndex from,
                      double offsetMs);

// Both videos one frame on. Where either has no such frame, the loop
// finds out when it asks for it, and takes the step back.
void stepAhead(Intent& intent);
// Both videos one frame back, each held at its first frame.
void stepBack(Intent& intent);
// Both videos offsetMs of their own time on, from the frame each wants.
void seekBy(Intent& intent, const Facts& facts, double offsetMs);

// Where a wanted frame turned out to lie past a video's end while
// paused: both step back by as many frames as the furthest lies past, so
// that the pair keeps its pairing and stands on the last frames there.
void pullBackInside(Intent& intent, const Facts& facts);
// Both videos back before their first frame, and paused.
void rewind(Intent& intent);

}  // namespace drs
