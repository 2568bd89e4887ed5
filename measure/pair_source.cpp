#include "measure/pair_source.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "reel/frame_times.h"

namespace drs {

// One video's frames in order from frame `from`, the ones before passed
// over; read ahead on a thread of its own where asked to.
class FrameFeed {
 public:
  FrameFeed(std::unique_ptr<Reader> reader, FrameIndex from, std::size_t ahead)
      : reader_(std::move(reader)), ahead_(ahead), nextIndex_(from) {
    if (ahead_ == 0) {
      ended_ = !passOver(from);
      return;
    }
    thread_ = std::thread([this, from] { decodeAhead(from); });
  }
  ~FrameFeed() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  FrameFeed(const FrameFeed&) = delete;
  FrameFeed& operator=(const FrameFeed&) = delete;
  FrameFeed(FrameFeed&&) = delete;
  FrameFeed& operator=(FrameFeed&&) = delete;

  // Frame `index`: the one served last again, or the next from there on,
  // those between passed over; nothing where it lies before the one
  // served last, or past the video's end.
  std::optional<PairedFrame> at(FrameIndex index) {
    if (last_ && last_->index == index) return last_;
    if (index < nextIndex_) return std::nullopt;
    while (std::optional<PairedFrame> frame = next()) {
      // The readers serve every index in turn, stand-ins for frames lost
      // to damage (see numberedByTimes): a count is the index.
      frame->index = nextIndex_++;
      if (frame->index == index) {
        last_ = frame;
        return frame;
      }
    }
    return std::nullopt;
  }

 private:
  // The next frame; nothing once the video has ended.
  std::optional<PairedFrame> next() {
    if (ahead_ == 0) return ended_ ? std::nullopt : readOne();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !frames_.empty() || ended_; });
    if (frames_.empty()) return std::nullopt;
    PairedFrame frame = std::move(frames_.front());
    frames_.pop_front();
    changed_.notify_all();
    return frame;
  }

  bool passOver(FrameIndex count) {
    FrameRead read;
    for (FrameIndex passed = 0; passed < count; ++passed) {
      if (!reader_->read(nullptr, read)) return false;
    }
    return true;
  }
  std::optional<PairedFrame> readOne() {
    PairedFrame fed;
    FrameRead read;
    if (!reader_->read(&fed.frame, read)) return std::nullopt;
    fed.timeMs = read.timeMs;
    return fed;
  }
  // Where the frames before `from` cannot all be passed over, the video
  // ends there: its frames after that would pair with the wrong ones.
  void decodeAhead(FrameIndex from) {
    bool going = passOver(from);
    while (going) {
      std::optional<PairedFrame> fed = readOne();
      std::unique_lock<std::mutex> lock(mutex_);
      if (!fed || stopping_) break;
      frames_.push_back(std::move(*fed));
      changed_.notify_all();
      changed_.wait(lock,
                    [this] { return frames_.size() < ahead_ || stopping_; });
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }

  std::unique_ptr<Reader> reader_;
  std::size_t ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<PairedFrame> frames_;
  bool ended_ = false;
  bool stopping_ = false;
  // Read by the asking thread alone.
  FrameIndex nextIndex_ = 0;
  std::optional<PairedFrame> last_;
  std::thread thread_;
};

namespace {

// Pairing by time asks the files' own times, the very index that the
// reels hold (reel/frame_times.h), so that the pairs are the window's.
VideoTimes timesOf(const Reader& reader) {
  VideoTimes times;
  times.framesPerSecond = reader.framesPerSecond();
  const std::shared_ptr<const FrameTimes> known = reader.times();
  if (!known) return times;
  times.msFromFirst = [known](FrameIndex index) {
    return known->msFromFirst(index);
  };
  times.shownAt = [known](double ms) { return known->shownAt(ms); };
  return times;
}

// As many pairs as the files' frame counts tell of: by time, as many of
// the first's frames as the second's length lasts for.
double pairsTold(const Pairing& pairing, const Reader& first,
                 const Reader& second) {
  const double firsts =
      first.frameCount() - static_cast<double>(firstOfPair(pairing, 0));
  const double seconds =
      second.frameCount() -
      static_cast<double>(std::max<FrameIndex>(0, pairing.offset));
  if (pairing.by == PairBy::Number) return std::min(firsts, seconds);
  if (pairing.by == PairBy::Matched) {
    const double matched =
        pairing.matches
            ? static_cast<double>(pairing.matches->secondOfFirst.size()) -
                  static_cast<double>(firstOfPair(pairing, 0))
            : 0.0;
    return std::min(firsts, matched);
  }
  const double rates = first.framesPerSecond() / second.framesPerSecond();
  return std::isfinite(rates) && rates > 0.0 ? std::min(firsts, seconds * rates)
                                             : firsts;
}

}  // namespace

PairSource::PairSource(std::unique_ptr<Reader> first,
                       std::unique_ptr<Reader> second, Pairing pairing,
                       std::size_t framesAhead)
    : pairing_(std::move(pairing)),
      times_{timesOf(*first), timesOf(*second)},
      expected_(pairsTold(pairing_, *first, *second)) {
  const FrameIndex firstFrom = firstOfPair(pairing_, 0);
  const FrameIndex secondFrom =
      std::max<FrameIndex>(0, secondOfFirst(pairing_, times_, firstFrom));
  first_ =
      std::make_unique<FrameFeed>(std::move(first), firstFrom, framesAhead);
  second_ =
      std::make_unique<FrameFeed>(std::move(second), secondFrom, framesAhead);
}

PairSource::~PairSource() = default;

std::optional<FramePair> PairSource::next() {
  if (ended_) return std::nullopt;
  const FrameIndex firstIndex = firstOfPair(pairing_, nextPair_);
  const bool pastTheMatch =
      pairing_.by == PairBy::Matched &&
      (!pairing_.matches ||
       firstIndex >=
           static_cast<FrameIndex>(pairing_.matches->secondOfFirst.size()));
  std::optional<PairedFrame> first =
      pastTheMatch ? std::nullopt : first_->at(firstIndex);
  const FrameIndex secondIndex =
      first ? secondOfFirst(pairing_, times_, firstIndex) : kIndexUnknown;
  std::optional<PairedFrame> second;
  if (secondIndex != kIndexUnknown) {
    second = second_->at(secondIndex);
  } else if (first) {
    second = PairedFrame{kIndexUnknown, {}, 0.0};
  }
  if (!first || !second || first->frame.decoded() == nullptr ||
      (secondIndex != kIndexUnknown && second->frame.decoded() == nullptr)) {
    ended_ = true;
    return std::nullopt;
  }
  FramePair pair{nextPair_, std::move(*first), std::move(*second)};
  ++nextPair_;
  return pair;
}

}  // namespace drs
