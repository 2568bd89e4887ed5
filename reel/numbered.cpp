#include "reel/numbered.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "reel/frame_times.h"

namespace drs {
namespace {

// The last good picture and the one read ahead past a lost frame, held
// beside the decoder's own frames in flight.
constexpr int kHeldFrames = 2;

// A frame as the reader under it gave it.
struct Good {
  Frame picture;
  FrameRead read;
  std::string format;
};

class NumberedReader final : public Reader {
 public:
  explicit NumberedReader(std::unique_ptr<Reader> inner)
      : inner_(std::move(inner)) {}

  bool read(Frame* frame, FrameRead& read) override {
    if (!inner_->exact()) return inner_->read(frame, read);
    // Frames lost at the very end, as in a file cut off, end the video.
    if (!ahead_ && !readAhead()) return false;
    const FrameIndex index = ahead_->read.index;
    if (index == kIndexUnknown || next_ == kIndexUnknown || index <= next_) {
      handOut(frame, read);
      return true;
    }
    // Only a lost first frame has no good one before it: it shows the
    // first that decodes.
    serveStandIn(last_ ? *last_ : *ahead_, frame, read);
    return true;
  }

  // Where the frame sought was lost, the reader backs off to a frame
  // before it, further each time, so that it shows the same picture as
  // read from the start: the last good one before it.
  bool seek(FrameIndex target) override {
    if (!inner_->exact()) return inner_->seek(target);
    bool landed = true;
    for (FrameIndex back = 0;; back = std::max<FrameIndex>(1, back * 2)) {
      const FrameIndex from = std::max<FrameIndex>(0, target - back);
      const bool here = startAt(from);
      if (back == 0) landed = here;
      readUpTo(target);
      if (last_ || from == 0 || !lostAt(target)) break;
    }
    next_ = target;
    return landed;
  }

  void rewind() override {
    inner_->rewind();
    ahead_.reset();
    last_.reset();
    next_ = 0;
  }

  [[nodiscard]] double framesPerSecond() const override {
    return inner_->framesPerSecond();
  }
  [[nodiscard]] double frameCount() const override {
    return inner_->frameCount();
  }
  [[nodiscard]] bool exact() const override { return inner_->exact(); }
  [[nodiscard]] const std::string& format() const override {
    return inner_->exact() ? format_ : inner_->format();
  }
  [[nodiscard]] int framesInFlight() const override {
    return inner_->framesInFlight() + kHeldFrames;
  }
  [[nodiscard]] std::shared_ptr<const FrameTimes> times() const override {
    return inner_->times();
  }

 private:
  // The next frame from the reader under it into `ahead_`. A frame that
  // the decoder hands out after a later one, as it may around damage,
  // finds its place served already by a stand-in, and is passed over.
  bool readAhead() {
    for (;;) {
      Good good;
      if (!inner_->read(&good.picture, good.read)) return false;
      const FrameIndex index = good.read.index;
      if (index != kIndexUnknown && next_ != kIndexUnknown && index < next_)
        continue;
      good.format = inner_->format();
      ahead_ = std::move(good);
      return true;
    }
  }

  void handOut(Frame* frame, FrameRead& read) {
    read = ahead_->read;
    if (frame != nullptr) *frame = ahead_->picture;
    format_ = ahead_->format;
    next_ = read.index == kIndexUnknown ? kIndexUnknown : read.index + 1;
    last_ = std::move(ahead_);
    ahead_.reset();
  }

  void serveStandIn(const Good& shown, Frame* frame, FrameRead& read) {
    read = FrameRead{};
    read.index = next_;
    read.timeMs = timeOf(next_, shown.read);
    read.damaged = true;
    read.shows = shown.read.index;
    if (frame != nullptr) *frame = shown.picture;
    format_ = shown.format;
    ++next_;
  }

  // Frame `index`'s own time, from the times of the file where they tell
  // it, else at the stream's rate from a frame known.
  [[nodiscard]] double timeOf(FrameIndex index, const FrameRead& known) const {
    if (const std::shared_ptr<const FrameTimes> times = inner_->times()) {
      const std::optional<double> at = times->msFromFirst(index);
      const std::optional<double> from = times->msFromFirst(known.index);
      if (at && from) return known.timeMs + *at - *from;
    }
    const double fps = inner_->framesPerSecond();
    if (!(fps > 0.0)) return known.timeMs;
    return known.timeMs +
           static_cast<double>(index - known.index) * kMsPerSecond / fps;
  }

  // Whether frame `target` was lost, by what the reads from before it
  // found: a later frame came first.
  [[nodiscard]] bool lostAt(FrameIndex target) const {
    return ahead_ && ahead_->read.index > target;
  }

  bool startAt(FrameIndex from) {
    ahead_.reset();
    last_.reset();
    next_ = from;
    if (from > 0) return inner_->seek(from);
    inner_->rewind();
    return true;
  }

  // Reads on to frame `target`, keeping the last good frame before it.
  void readUpTo(FrameIndex target) {
    while (readAhead() && ahead_->read.index != kIndexUnknown &&
           ahead_->read.index < target) {
      last_ = std::move(ahead_);
      ahead_.reset();
      next_ = last_->read.index + 1;
    }
  }

  std::unique_ptr<Reader> inner_;
  std::optional<Good> ahead_;  // read, not yet handed out
  std::optional<Good> last_;   // the last good frame handed out or passed
  FrameIndex next_ = 0;        // the index the next read gives
  std::string format_;         // of the frame handed out last
};

}  // namespace

std::unique_ptr<Reader> numberedByTimes(std::unique_ptr<Reader> reader) {
  if (reader == nullptr) return nullptr;
  return std::make_unique<NumberedReader>(std::move(reader));
}

}  // namespace drs
