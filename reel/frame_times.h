#pragma once
// The time of every frame of one video stream, and which frames are key
// frames, from a pass over the file's packets alone (nothing decoded) on a
// thread of its own (reel/frame_times_pass.h): frame n is the frame with
// the n-th time in order, so a decoded frame is placed by its time, and a
// seek to frame n starts decoding from the key frame before it. The pass
// runs ahead of any decoding: what it has not reached yet is waited for,
// a few packets' worth.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "frame/frame_index.h"
#include "platform/progress.h"
#include "reel/frame_times_pass.h"

namespace drs {

// Where decoding starts for a frame: the key frame's time, nothing where
// no key frame comes before it (decoding then starts at the beginning),
// and the frame's own time.
struct SeekPoint {
  std::optional<std::int64_t> keyTime;
  std::int64_t frameTime = 0;
};

// Told, on the asking thread, where an answer has to wait for the pass
// to read further, before the wait.
using WaitNote = std::function<void()>;

// The task word of the waits for the pass, on the label and the bar.
constexpr char kIndexingTask[] = "Indexing";

class FrameTimes {
 public:
  // Starts the pass over stream `stream` of the file; `lengthKnown` hears
  // the number of frames, from the pass's thread, once it has read them
  // all.
  FrameTimes(std::string path, int stream, double secondsPerTick,
             std::function<void(FrameIndex)> lengthKnown);
  ~FrameTimes();
  FrameTimes(const FrameTimes&) = delete;
  FrameTimes& operator=(const FrameTimes&) = delete;
  FrameTimes(FrameTimes&&) = delete;
  FrameTimes& operator=(FrameTimes&&) = delete;

  // The index of the frame with this time (in the stream's time base);
  // nothing where no frame of the stream has it, or where the stream does
  // not time its frames.
  std::optional<FrameIndex> indexOf(std::int64_t time);
  // Where decoding starts for frame `index`; nothing where the stream does
  // not time its frames, or has no such frame.
  std::optional<SeekPoint> seekPoint(FrameIndex index);
  // Whether the stream times its frames: every packet tells its frame's
  // own time, each a time of its own. Only then do times place frames.
  // Told once the pass has read a few packets (or all there are), and
  // false from the first packet found without a time, or with a time
  // another has: such times still tell where the frames stand in time
  // (msFromFirst, shownAt, nearest), frames side by side where they share
  // one.
  [[nodiscard]] bool timed() const;
  // Each of the three below waits for the pass where it has not read as
  // far as the answer needs, and tells `note` first; `going` hears how far
  // the pass has come toward the answer at the wait's start and every
  // tenth of a second, and a share of 1 once it ends, on the asking
  // thread, with nothing held.
  // Frame `index`'s time after the first frame's, in ms; nothing where the
  // stream does not time its frames, or has no such frame.
  [[nodiscard]] std::optional<double> msFromFirst(
      FrameIndex index, const WaitNote& note = {},
      const ProgressReport& going = {}) const;
  // The frame on screen `ms` after the first frame's time: the last whose
  // time has come by then (the first before it; one past the last once
  // the last frame's own time is over). Nothing where the stream does not
  // time its frames.
  [[nodiscard]] std::optional<FrameIndex> shownAt(
      double ms, const WaitNote& note = {},
      const ProgressReport& going = {}) const;
  // The frame nearest in time to `offsetMs` from frame `from` (ties go to
  // the later; one past the last frame where the time lies beyond it),
  // once the pass has read that far: it reads thousands of frames in the
  // time one is shown, so the wait is short. Nothing where the stream
  // does not time its frames, or has no frame `from`.
  [[nodiscard]] std::optional<FrameIndex> nearest(
      FrameIndex from, double offsetMs, const WaitNote& note = {},
      const ProgressReport& going = {}) const;

 private:
  using Lock = std::unique_lock<std::mutex>;

  [[nodiscard]] bool settled(const Lock& held, std::int64_t time) const;
  [[nodiscard]] bool decided(const Lock& held) const;
  // A note told once, at the first wait it is given to, and the wait's
  // progress told while it lasts; its end told as it goes.
  struct OnceNoted {
    OnceNoted(const WaitNote& note, const ProgressReport& going)
        : note(note), going(going) {}
    ~OnceNoted();
    OnceNoted(const OnceNoted&) = delete;
    OnceNoted& operator=(const OnceNoted&) = delete;
    OnceNoted(OnceNoted&&) = delete;
    OnceNoted& operator=(OnceNoted&&) = delete;
    void operator()();
    void report(Lock& lock, double share);

    const WaitNote& note;
    const ProgressReport& going;
    bool told = false;
    bool reported = false;
  };
  [[nodiscard]] bool placed(const Lock& held, std::size_t at) const;
  void awaitNoting(Lock& lock, const std::function<bool()>& ready,
                   OnceNoted& noted,
                   const std::function<double()>& share) const;
  [[nodiscard]] double shareOfFrames(const Lock& held, std::size_t at) const;
  bool awaitTimesUpTo(Lock& lock, double target, OnceNoted& noted) const;
  [[nodiscard]] bool beyondLast(const Lock& held, double target,
                                double share) const;

  double secondsPerTick_;  // the stream's time base
  FrameTimesShared shared_;
  // Last, so that it ends before what it fills is gone.
  FrameTimesPass pass_;
};

}  // namespace drs
