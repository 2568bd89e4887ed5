#pragma once
// The one record of a run: everything the loop, the keys and the
// presentation read and change. No logic lives here.

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <ostream>
#include <string>

#include "player/screen.h"
#include "player/worker.h"

namespace drs {

enum ViewMode : int { First = 1, Second = 2, Horizontal = 3, Vertical = 4 };
enum FitMode : int { Scale = 1, Crop = 2 };

// Where both videos stood, as their own properties give it, when the pair
// on screen had just been read.
struct SourcePositions {
  double frame1 = 0.0;
  double frame2 = 0.0;
  double ms1 = 0.0;
  double ms2 = 0.0;
  double frameCount1 = 0.0;
};

// What a composed picture depends on besides the two frames.
struct Composition {
  int viewMode = 0;
  cv::Rect viewRect;  // of each frame, at the common size
  cv::Size shown;     // the picture's size
  cv::Size slot;      // each frame's place in it, in the views of both
  int type = 0;
};

struct ComposedPicture {
  Composition how;
  cv::Mat display;
  cv::Mat slot1;
  cv::Mat slot2;
  bool ready = false;
};

// The next pair, read on another thread while the current one is shown.
// While `reader` is busy that thread owns both videos, the read buffers,
// the aligned frames and `ahead`, and `shown` stands in for the videos'
// positions.
struct ReadAhead {
  SourcePositions shown;
  // A frame not at the common size aligned to it there as well, for the
  // fit that held when the read began, so the loop need not;
  // `aligned1Ready` and `aligned2Ready` tell which.
  int fitMode = Scale;
  cv::Mat aligned1;
  cv::Mat aligned2;
  bool aligned1Ready = false;
  bool aligned2Ready = false;
  // In a window, the pair also composed there as the pass before composed
  // its own; once taken, `taken` holds it until the pass shows it, if the
  // composition still holds then.
  ComposedPicture ahead;
  ComposedPicture taken;
  // Both videos are read at once, so where the first has ended the second
  // may have moved on by a frame that no pair will show.
  bool secondReadAlone = false;
  // Last, so that it ends before the frames it fills are destroyed.
  Worker reader;
};

struct PlayerState {
  cv::VideoCapture source1;
  cv::VideoCapture source2;
  std::string path1;
  std::string path2;
  std::string windowTitle;

  // The displayed pair; replaced by its aligned version on every pass.
  cv::Mat frame1;
  cv::Mat frame2;
  // Targets of a paired read. Each video has two buffers that take turns,
  // so a read never writes into the pixels of the pair on screen.
  cv::Mat readBuffer1;
  cv::Mat readBuffer2;
  cv::Mat spareBuffer1;
  cv::Mat spareBuffer2;
  // Kept from pass to pass so that aligning reuses its memory.
  cv::Mat aligned1;
  cv::Mat aligned2;

  cv::Mat display;
  cv::Mat slot1;
  cv::Mat slot2;

  bool playing = true;
  int viewMode = Horizontal;
  int fitMode = Scale;
  std::int32_t baseDelayMs = 40;
  std::int32_t frameDelayMs = 40;
  double framesPerSecond = 25.0;  // paces playback exactly
  double zoom = 1.0;
  float centerX = 0.5F;
  float centerY = 0.5F;
  int commonWidth = 0;
  int commonHeight = 0;
  cv::Rect viewRect;

  // When the next timed wait should end, in the clock's milliseconds: a
  // deadline advanced by the exact frame period keeps the rate whatever
  // the window system adds to each wait.
  double waitDeadlineMs = 0.0;
  double lastStatusTick = 0.0;  // tick reading of the last status line

  Screen screen;
  Clock clock;
  std::ostream* console = nullptr;  // where the status line goes

  // Last, so that they end before the videos and buffers they use are
  // destroyed; the read-ahead, whose reads use the second video's thread,
  // ends first.
  Worker secondReader;
  ReadAhead readAhead;
};

}  // namespace drs
