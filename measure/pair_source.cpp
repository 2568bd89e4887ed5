#include "measure/pair_source.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace drs {

FrameIndex Pairing::firstOf(FrameIndex pair) const {
  return pair + std::max<FrameIndex>(0, -offset);
}

FrameIndex Pairing::secondOf(FrameIndex pair) const {
  return pair + std::max<FrameIndex>(0, offset);
}

// One video's frames in order from frame `from`, the ones before passed
// over; read ahead on a thread of its own where asked to.
class FrameFeed {
 public:
  FrameFeed(std::unique_ptr<Reader> reader, FrameIndex from, std::size_t ahead)
      : reader_(std::move(reader)), ahead_(ahead) {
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

 private:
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
  std::thread thread_;
};

PairSource::PairSource(std::unique_ptr<Reader> first,
                       std::unique_ptr<Reader> second, Pairing pairing,
                       std::size_t framesAhead)
    : pairing_(pairing),
      expected_(std::min(
          first->frameCount() - static_cast<double>(pairing.firstOf(0)),
          second->frameCount() - static_cast<double>(pairing.secondOf(0)))),
      first_(std::make_unique<FrameFeed>(std::move(first), pairing.firstOf(0),
                                         framesAhead)),
      second_(std::make_unique<FrameFeed>(std::move(second),
                                          pairing.secondOf(0), framesAhead)) {}

PairSource::~PairSource() = default;

std::optional<FramePair> PairSource::next() {
  if (ended_) return std::nullopt;
  std::optional<PairedFrame> first = first_->next();
  std::optional<PairedFrame> second = first ? second_->next() : std::nullopt;
  if (!first || !second || first->frame.decoded() == nullptr ||
      second->frame.decoded() == nullptr) {
    ended_ = true;
    return std::nullopt;
  }
  // The readers serve every index in turn, stand-ins for frames lost to
  // damage (see numberedByTimes): a count is the index.
  FramePair pair{nextPair_, std::move(*first), std::move(*second)};
  pair.first.index = pairing_.firstOf(nextPair_);
  pair.second.index = pairing_.secondOf(nextPair_);
  ++nextPair_;
  return pair;
}

}  // namespace drs
