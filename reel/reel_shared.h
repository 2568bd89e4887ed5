#pragma once
// What a reel's thread and the reel share, and what the thread alone
// owns: for the files that run the thread (its tasks, its decoding) and
// the reel itself. A function that takes the lock as its first parameter
// runs while it is held.

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <optional>
#include <set>
#include <string>

#include "reel/frame_times.h"
#include "reel/reader.h"
#include "reel/reel.h"
#include "reel/store.h"

namespace drs {

// A stretch of frames to decode; `demanded` when a key waits for it.
struct Task {
  FrameIndex first = 0;
  FrameIndex last = 0;
  bool demanded = false;
};

enum class Outcome { Decoded, Ended, Mismatch };

struct ReelShared {
  mutable std::mutex mutex;
  std::condition_variable changed;
  FrameStore store;
  FrameIndex demand = kIndexUnknown;
  FrameIndex focus = 0;
  FrameIndex length = kLengthUnknown;
  bool seeksExact = true;
  bool quitting = false;
  // Nothing is decoded but the frames asked for, until the first pair is
  // on screen: frames ahead would take the cores from the other video's
  // first frame and from the first picture.
  bool holdingAhead = false;
  // The thread waits with nothing to decode, or has ended.
  bool resting = false;
  // The thread has tried to open the video, and whether it opened.
  bool openTried = false;
  bool openedOk = false;
  std::string openError;  // why it did not open, once tried
  double framesPerSecond = 0.0;
  double frameCount = 0.0;
  int framesInFlight = 0;      // held by the decoder beside those stored
  bool lengthLearned = false;  // frameCount is every frame counted
  std::string format;          // of the frames as the reader converts them
  std::optional<double> firstTimeMs;  // of frame 0, once decoded
  // The first frame's try is over, and the size it gave (empty where none
  // decoded).
  bool firstTried = false;
  cv::Size firstSize;
  std::size_t firstBytes = 0;
  FrameIndex reach = 0;  // one past the highest index decoded so far
  // What the library threw on the thread: the video then ends, and the
  // next take throws it again on the player's thread.
  std::exception_ptr failure;
  FrameIndex chunkFrames = kBehindChunkFrames;
  bool seekTimed = false;  // chunkFrames follows a seek's measured cost
  // The frames found lost to damage so far, for the strip's marks.
  std::set<FrameIndex> damaged;
  // Last, so that it goes first: its pass may still tell the length.
  std::shared_ptr<const FrameTimes> times;
};

// What only the reel's thread touches.
struct ReelDecoder {
  std::string path;
  ReaderKind kind = ReaderKind::Any;
  std::unique_ptr<Reader> reader;
  FrameIndex next = 0;  // the index the next read gives
  // The frame read last, while reading on from it: the next frame's time
  // tells whether frames were lost between.
  FrameIndex lastRead = -1;
  double lastTimeMs = 0.0;
  // A read failed, and the frames read on since have not yet come back in
  // step with the time: the gaps in their times are frames lost to it.
  bool pastDamage = false;
  // Whether the frames read now are proven: read on from the start, or
  // from a seek that a frame already known has confirmed.
  bool proven = true;
  FrameIndex runStart = 0;  // where the frames not yet proven began
  // What a seek and a read have lately cost, to size the chunks by.
  double seekMs = 0.0;
  double readMs = 0.0;
};

using ReelLock = std::unique_lock<std::mutex>;

// Whether a key waits for a frame not yet held.
bool demandOpen(const ReelLock& held, const ReelShared& s);
// The next stretch worth decoding, if any: what a key waits for first,
// then the frames just ahead, then, while paused, the frames behind.
std::optional<Task> nextTask(const ReelLock& held, const ReelShared& s);

// Reads the next frame and keeps it, checking it against one held.
Outcome decodeOne(ReelShared& s, ReelDecoder& d);
// Decodes the stretch, from wherever the reader stands.
void runTask(ReelShared& s, ReelDecoder& d, const Task& task);
// Runs the decoding; an error the library throws ends the video and is
// kept for the player. False after such an error.
bool decodeSafely(ReelShared& s, const std::function<void()>& decode);

// The thread's whole work: opens the video, decodes its first frame, then
// serves the reel until it quits.
void runReel(ReelShared& s, ReelDecoder& d);

}  // namespace drs
