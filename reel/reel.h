#pragma once
// One video: its reader, the one thread that decodes it for the whole
// run, and the store of decoded frames that the thread fills. The player
// asks for frames by index; a frame held is served at once, and only a
// miss decodes. Only the reel's thread touches the reader: it opens it
// too, below the loop's priority (see giveWayToTheLoop).

#include <cstddef>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/progress.h"
#include "reel/reader.h"
#include "reel/store.h"

namespace drs {

// Frames decoded in one go behind the run held while paused, at the least:
// each such chunk starts with a seek, and a key that needs a frame not yet
// held waits for at most the chunk under way. Where seeks cost more than
// this many reads, chunks grow to as many reads as a seek costs, up to
// half the store.
constexpr FrameIndex kBehindChunkFrames = 8;
// Frames decoded behind a frame that had to be sought, in the same go, at
// the least: the seek decodes them anyway, and the first steps back then
// need no other. Where seeks cost more (and before one is timed), as many
// as half a seek costs in reads, up to half the store.
constexpr FrameIndex kJumpBehindFrames = 8;
// Frames that are decoded forward rather than sought past: a seek decodes
// from the key frame before its target, often farther back than this.
constexpr FrameIndex kForwardReachFrames = 32;

struct ReelCounters {
  std::size_t bytes = 0;   // held
  bool seeksExact = true;  // false once a seek was caught landing elsewhere
  FrameIndex length = -1;  // the first index with no frame; -1 while unknown
  FrameIndex reach = 0;    // one past the highest index decoded so far
};

struct ReelShared;
class FrameTimes;

class Reel {
 public:
  Reel();
  ~Reel();
  Reel(const Reel&) = delete;
  Reel& operator=(const Reel&) = delete;
  Reel(Reel&&) = delete;
  Reel& operator=(Reel&&) = delete;

  // Starts the decoding thread, which opens the video with the reader of
  // that kind, with a memory budget for its frames, and waits for the
  // opening; false when the video does not open.
  bool open(const std::string& path, std::size_t budgetBytes,
            ReaderKind kind = ReaderKind::Any);
  // The same in two halves, so that the caller can do other work while
  // the video opens: the thread started, then its opening waited for.
  void beginOpening(const std::string& path, std::size_t budgetBytes,
                    ReaderKind kind = ReaderKind::Any);
  bool awaitOpening();
  [[nodiscard]] bool isOpened() const { return opened_; }
  // Why open gave false, in FFmpeg's words where it has them.
  [[nodiscard]] std::string openError() const;
  void setBudget(std::size_t budgetBytes);

  // As the file gives it when opened.
  [[nodiscard]] double framesPerSecond() const { return framesPerSecond_; }
  // As the file's header gives it when opened, and exact once every
  // frame's time has been read (see FrameTimes).
  [[nodiscard]] double frameCount() const;
  // The pixel format, matrix and range the frames are shown from, once
  // the first is decoded.
  [[nodiscard]] std::string format() const;
  // The frames found lost to damage so far, in order: stand-ins that show
  // the last good picture before them (see numberedByTimes).
  [[nodiscard]] std::vector<FrameIndex> damagedFrames() const;
  // The frame nearest in time to `offsetMs` from frame `from`, by the
  // file's own times (see FrameTimes::nearest); nothing where they are
  // not known that far yet, or at all.
  // Each tells `note` where it has to wait for the pass to read further,
  // and `going` how far it has come meanwhile (see FrameTimes).
  [[nodiscard]] std::optional<FrameIndex> frameByTime(
      FrameIndex from, double offsetMs, const std::function<void()>& note = {},
      const ProgressReport& going = {}) const;
  // By the file's own times, as FrameTimes::msFromFirst and ::shownAt
  // give them; nothing where they are not known.
  [[nodiscard]] std::optional<double> msFromFirst(
      FrameIndex index, const std::function<void()>& note = {},
      const ProgressReport& going = {}) const;
  [[nodiscard]] std::optional<FrameIndex> shownAt(
      double ms, const std::function<void()>& note = {},
      const ProgressReport& going = {}) const;
  // Of the first frame, upright, once the reel's thread has decoded it;
  // empty where none decodes.
  [[nodiscard]] cv::Size frameSize() const;
  // The memory the store counts for that frame; 0 where none decodes.
  [[nodiscard]] std::size_t frameBytes() const;
  // How many frames its decoder holds beside those stored, once opened.
  [[nodiscard]] int framesInFlight() const;

  // The frame on screen, or about to be, and whether playback goes on from
  // it: the thread keeps the frames ahead of it and, while paused, fills
  // in those behind.
  void steer(FrameIndex focus, bool playing);
  // Before open: the thread then decodes its first frame and the frames
  // requested, nothing ahead, until goAhead; so that the first pair comes
  // as soon as both first frames can be decoded.
  void holdAhead();
  void goAhead();
  // Asks for a frame soon, as the next frame on screen.
  void request(FrameIndex index);
  // Playback came to a frame before it was decoded: until the next pause,
  // the store keeps to its size (see FrameStore::keepToSize).
  void fellBehind();
  // Waits up to timeoutMs for the frame (or for the word that there is
  // none); true when take would answer at once.
  bool waitFor(FrameIndex index, double timeoutMs);
  // Waits up to timeoutMs until the thread has nothing left to decode for
  // the frame on screen as last steered; true when it has not.
  bool waitSettled(double timeoutMs);
  // The frame, waiting for it to be decoded; nothing where the video has
  // no such frame.
  std::optional<StoredFrame> take(FrameIndex index);
  // The frame where it is held now, without waiting; an error the library
  // threw on the reel's thread is thrown again here.
  std::optional<StoredFrame> takeHeld(FrameIndex index);
  // The frame where it is held now, without waiting.
  [[nodiscard]] std::optional<StoredFrame> peek(FrameIndex index) const;

  [[nodiscard]] ReelCounters counters() const;

 private:
  // Of the file, once its pass over the packets has started.
  [[nodiscard]] std::shared_ptr<const FrameTimes> times() const;

  std::unique_ptr<ReelShared> shared_;
  bool opened_ = false;
  bool holding_ = false;  // goAhead has something to release
  double framesPerSecond_ = 0.0;
  // Last, so that it ends before what it uses is gone.
  std::thread thread_;
};

// Seconds of both videos that their frames' memory holds at the least,
// where it fits: a seek back of 3 s, and steps back across it.
constexpr double kHeldSeconds = 3.0;

// The budget for the frames of both videos, which decode `bytesPerSecond`
// together and take `pairBytes` for a frame of each: kHeldSeconds of them
// behind the pair on screen, beside the pairs ahead and on screen and
// the `inFlightBytes` that both decoders hold, and never less than 1 GiB,
// within a quarter of the machine's memory and half of what is free now.
std::size_t frameBudget(double bytesPerSecond, double pairBytes,
                        double inFlightBytes);
// The budget before the frames' size is known.
std::size_t defaultFrameBudget();

// Threads for each video's decoder: the cores the process may run on,
// shared between the two videos.
int decoderThreadsPerVideo();

}  // namespace drs
