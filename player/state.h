#pragma once
// The one record of a run: everything the loop, the keys and the
// presentation read and change. No logic lives here.

#include <cstdint>
#include <deque>
#include <opencv2/core.hpp>
#include <ostream>
#include <string>

#include "platform/screen.h"
#include "player/composer.h"
#include "present/view.h"
#include "reel/reel.h"

namespace drs {

constexpr FrameIndex kBeforeFirst = -1;  // where a rewound video stands

struct PlayerState {
  std::string path1;
  std::string path2;
  std::string windowTitle;

  // The two videos. Each serves its frames by index from its own store.
  Reel reel1;
  Reel reel2;

  // Where each video stands: the index of its frame on screen, or
  // kBeforeFirst once rewound, while the pair on screen stays.
  FrameIndex position1 = kBeforeFirst;
  FrameIndex position2 = kBeforeFirst;
  // The pair on screen, replaced by its aligned version on every pass, and
  // each frame's own time in its video (0 once rewound).
  cv::Mat frame1;
  cv::Mat frame2;
  double timeMs1 = 0.0;
  double timeMs2 = 0.0;
  // Kept from pass to pass so that aligning reuses its memory.
  cv::Mat aligned1;
  cv::Mat aligned2;

  cv::Mat display;
  cv::Mat slot1;
  cv::Mat slot2;
  // The whole picture that the window was last sized for: a view of
  // another shape sizes it anew.
  cv::Size windowFittedTo;

  // What the viewer has chosen.
  bool playing = true;
  int viewMode = Horizontal;
  int fitMode = Scale;
  double zoom = 1.0;
  float centerX = 0.5F;
  float centerY = 0.5F;
  int commonWidth = 0;
  int commonHeight = 0;
  cv::Rect viewRect;

  // Pacing.
  std::int32_t baseDelayMs = 40;
  std::int32_t frameDelayMs = 40;
  double framesPerSecond = 25.0;  // paces playback exactly
  // When the next timed wait should end, in the clock's milliseconds: a
  // deadline advanced by the exact frame period keeps the rate whatever
  // the window system adds to each wait.
  double waitDeadlineMs = 0.0;
  double lastStatusTick = 0.0;  // tick reading of the last status line

  // Keys that came while the player waited for a frame, in order; each
  // pass takes the first before it waits for another.
  std::deque<int> pendingKeys;

  Screen screen;
  Clock clock;
  std::ostream* console = nullptr;  // where the status line goes

  // In a window, the next picture composed while the window draws this one.
  Composer composer;
};

}  // namespace drs
