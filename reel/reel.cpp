#include "reel/reel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <opencv2/videoio.hpp>
#include <utility>

#include "platform/platform.h"

namespace drs {
namespace {

constexpr FrameIndex kUnknownLength = std::numeric_limits<FrameIndex>::max();
constexpr FrameIndex kUnknownPosition = -1;  // the next read gives who knows
constexpr double kMsPerSecond = 1000.0;
constexpr double kHalf = 0.5;
constexpr std::size_t kMostBudgetBytes = std::size_t{1} << 30U;  // 1 GiB
constexpr std::uint64_t kMemoryShare = 4;  // a quarter of the machine's

// A stretch of frames to decode; `demanded` when a key waits for it.
struct Task {
  FrameIndex first = 0;
  FrameIndex last = 0;
  bool demanded = false;
};

enum class Outcome { Decoded, Ended, Mismatch };

}  // namespace

struct ReelShared {
  mutable std::mutex mutex;
  std::condition_variable changed;
  FrameStore store;
  FrameIndex demand = kUnknownPosition;
  FrameIndex focus = 0;
  bool playing = true;
  FrameIndex length = kUnknownLength;
  bool seeksExact = true;
  bool quitting = false;
  double framesPerSecond = 0.0;
  double frameCount = 0.0;
  std::optional<double> firstTimeMs;  // of frame 0, once decoded
  // What the library threw on the thread: the video then ends, and the
  // next take throws it again on the player's thread.
  std::exception_ptr failure;
  FrameIndex chunkFrames = kBehindChunkFrames;
};

// What only the reel's thread touches.
struct ReelDecoder {
  cv::VideoCapture capture;
  std::string path;
  FrameIndex next = 0;  // the index the next read gives
  // Whether the frames read now are proven: read on from the start, or
  // from a seek that a frame already known has confirmed.
  bool proven = true;
  FrameIndex runStart = 0;  // where the frames not yet proven began
  // What a seek and a read have lately cost, to size the chunks by.
  double seekMs = 0.0;
  double readMs = 0.0;
};

// The thread's side, as free functions over what it shares and owns.
namespace {

using Lock = std::unique_lock<std::mutex>;
using Shared = ReelShared;
using Decoder = ReelDecoder;

bool demandOpen(const Shared& s) {
  return s.demand >= 0 && s.demand < s.length && !s.store.holds(s.demand);
}

FrameIndex aheadFrames(const Shared& s) {
  return std::min(kAheadFrames, s.store.capacity() / 2);
}

// The chunk before the run held around the focus, no longer than the
// store keeps beside the frames it holds ahead.
std::optional<Task> behindTask(const Shared& s, FrameIndex focus) {
  const std::optional<FrameRun> run = s.store.runAround(focus);
  if (!run || run->first == 0 || !s.store.wouldKeep(run->first - 1))
    return std::nullopt;
  const FrameIndex chunk = std::min(s.chunkFrames, s.store.capacity() / 2);
  FrameIndex first = std::max<FrameIndex>(0, run->first - chunk);
  const FrameIndex reach = focus - first;
  const FrameIndex room =
      s.store.capacity() - 1 - s.store.countHeld(focus + 1, focus + reach);
  first = std::max(first, focus - room);
  if (first > run->first - 1) return std::nullopt;
  return Task{first, run->first - 1, false};
}

// The next stretch worth decoding, if any: what a key waits for first,
// then the frames just ahead, then, while paused, the frames behind.
std::optional<Task> nextTask(const Shared& s) {
  if (demandOpen(s)) return Task{s.demand, s.demand, true};
  const FrameIndex focus = std::max<FrameIndex>(0, s.focus);
  const FrameIndex lastAhead = std::min(focus + aheadFrames(s), s.length - 1);
  for (FrameIndex index = focus; index <= lastAhead; ++index) {
    if (!s.store.holds(index) && s.store.wouldKeep(index))
      return Task{index, lastAhead, false};
  }
  if (s.playing || focus >= s.length) return std::nullopt;
  return behindTask(s, focus);
}

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now() - start)
      .count();
}

// A running mean that follows the costs of the present file and machine.
void follow(double& mean, double sample) {
  constexpr double kWeight = 0.25;
  mean = mean <= 0.0 ? sample : mean + kWeight * (sample - mean);
}

// Under the lock: chunks as long as a seek costs in reads, so that the
// seek costs no more than the frames it brings.
void sizeChunks(Shared& s, const Decoder& d) {
  if (!(d.readMs > 0.0)) return;
  const auto reads = static_cast<FrameIndex>(d.seekMs / d.readMs);
  s.chunkFrames = std::max(kBehindChunkFrames, reads);
}

void reopen(Decoder& d) {
  d.capture.release();
  d.capture.open(d.path, cv::CAP_ANY);
  d.next = 0;
  d.proven = true;
}

// A seek landed elsewhere than it said: from now on this video is read
// forward from points known to be exact, and what seeks gave is dropped.
// Under the lock.
Outcome distrustSeeks(Shared& s, Decoder& d) {
  s.seeksExact = false;
  s.store.dropInexact();
  d.next = kUnknownPosition;
  return Outcome::Mismatch;
}

// A capture that itself reports landing elsewhere is caught at once.
void seekTo(Shared& s, Decoder& d, FrameIndex target) {
  const auto start = std::chrono::steady_clock::now();
  d.capture.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(target));
  follow(d.seekMs, msSince(start));
  d.next = target;
  d.proven = false;
  d.runStart = target;
  const bool landed =
      d.capture.get(cv::CAP_PROP_POS_FRAMES) == static_cast<double>(target);
  const Lock lock(s.mutex);
  sizeChunks(s, d);
  if (!landed) distrustSeeks(s, d);
}

bool heldProven(const Shared& s, FrameIndex index) {
  const Lock lock(s.mutex);
  const StoredFrame* frame = s.store.find(index);
  return frame != nullptr && frame->exact;
}

bool seeksTrusted(const Shared& s) {
  const Lock lock(s.mutex);
  return s.seeksExact;
}

// Brings the capture to where its next read gives `first`, or an earlier
// frame to read on from: forward where that is near, by a seek where seeks
// land where they say (starting on a frame held, where there is one, so
// that the seek is checked at once; else, for a frame a key waits for, a
// few frames before it), else from the start.
void positionFor(Shared& s, Decoder& d, const Task& task) {
  const FrameIndex first = task.first;
  const bool forward = d.next != kUnknownPosition && d.next <= first;
  if (forward && first - d.next <= kForwardReachFrames) return;
  if (!seeksTrusted(s)) {
    if (!forward) reopen(d);
    return;
  }
  if (heldProven(s, first - 1)) {
    seekTo(s, d, first - 1);
    return;
  }
  const FrameIndex behind = task.demanded ? kJumpBehindFrames : 0;
  const FrameIndex target = std::max<FrameIndex>(0, first - behind);
  // Some files seek wrongly to their very start, and a reopened file
  // starts there for certain.
  if (target == 0) {
    reopen(d);
    return;
  }
  seekTo(s, d, target);
}

// Whether a frame read after a seek has the time its index says, by the
// rate and a proven frame nearby; true where nothing tells.
bool plausibleTime(const Shared& s, FrameIndex index, double timeMs) {
  if (!(s.framesPerSecond > 0.0) || !std::isfinite(s.framesPerSecond))
    return true;
  // From the nearest proven frame, else from the first frame's time.
  FrameIndex at = 0;
  const StoredFrame* near = s.store.nearestExact(index, at);
  std::optional<double> knownMs;
  if (near != nullptr) {
    knownMs = near->timeMs;
  } else if (s.firstTimeMs) {
    knownMs = s.firstTimeMs;
    at = 0;
  }
  if (!knownMs) return true;
  const double periodMs = kMsPerSecond / s.framesPerSecond;
  const double expectedMs =
      *knownMs + static_cast<double>(index - at) * periodMs;
  return std::abs(timeMs - expectedMs) <= kHalf * periodMs;
}

// Under the lock: a frame read where one is held already.
Outcome compareWithHeld(Shared& s, Decoder& d, FrameIndex index,
                        const StoredFrame& held, const cv::Mat& picture,
                        double timeMs) {
  const bool same = samePicture(held.picture, picture);
  if (held.exact && !d.proven) {
    if (!same) return distrustSeeks(s, d);
    s.store.markExact(d.runStart, index);
    d.proven = true;
    return Outcome::Decoded;
  }
  if (!held.exact && d.proven) {
    if (!same) {
      distrustSeeks(s, d);
      d.next = index + 1;  // this read itself is proven
      s.store.put(index, {picture, timeMs, true});
      return Outcome::Decoded;
    }
    s.store.markExact(index, index);
    return Outcome::Decoded;
  }
  if (!same && !held.exact) return distrustSeeks(s, d);
  return Outcome::Decoded;
}

Outcome readFailed(Shared& s, Decoder& d, FrameIndex index) {
  const Lock lock(s.mutex);
  // A read after a seek that fails inside the video says the seek went
  // astray, not that the video ended.
  if (!d.proven && static_cast<double>(index) < s.frameCount)
    return distrustSeeks(s, d);
  s.length = std::min(s.length, index);
  d.next = kUnknownPosition;
  s.changed.notify_all();
  return Outcome::Ended;
}

// Reads the frame at d.next and keeps it, checking it against one held.
Outcome decodeOne(Shared& s, Decoder& d) {
  const FrameIndex index = d.next;
  // Pixels no one else holds: the store's frames are shared.
  cv::Mat picture;
  {
    const Lock lock(s.mutex);
    picture = s.store.takeSpare();
  }
  const auto start = std::chrono::steady_clock::now();
  if (!d.capture.read(picture) || picture.empty())
    return readFailed(s, d, index);
  follow(d.readMs, msSince(start));
  const double timeMs = d.capture.get(cv::CAP_PROP_POS_MSEC);
  d.next = index + 1;
  const Lock lock(s.mutex);
  Outcome outcome = Outcome::Decoded;
  if (const StoredFrame* held = s.store.find(index)) {
    outcome = compareWithHeld(s, d, index, *held, picture, timeMs);
  } else if (!d.proven && !plausibleTime(s, index, timeMs)) {
    outcome = distrustSeeks(s, d);
  } else {
    s.store.put(index, {picture, timeMs, d.proven});
  }
  s.changed.notify_all();
  return outcome;
}

// Passes over a frame without converting it, where it is held already or
// too far off to keep.
Outcome skipOne(Shared& s, Decoder& d) {
  if (!d.capture.grab()) return readFailed(s, d, d.next);
  ++d.next;
  return Outcome::Decoded;
}

bool shouldSkip(const Shared& s, const Decoder& d, const Task& task) {
  if (!d.proven) return false;
  const Lock lock(s.mutex);
  if (s.store.holds(d.next)) return true;
  return d.next < task.first - s.store.capacity();
}

bool interrupted(const Shared& s, const Task& task) {
  const Lock lock(s.mutex);
  return s.quitting || (!task.demanded && demandOpen(s));
}

void runTask(Shared& s, Decoder& d, const Task& task) {
  positionFor(s, d, task);
  while (d.next != kUnknownPosition) {
    // Past the stretch, one more read where it checks an unproven seek.
    if (d.next > task.last && (d.proven || !heldProven(s, d.next))) return;
    const Outcome outcome =
        shouldSkip(s, d, task) ? skipOne(s, d) : decodeOne(s, d);
    if (outcome != Outcome::Decoded) return;
    if (interrupted(s, task)) return;
  }
}

// Runs the decoding; an error the library throws ends the video and is
// kept for the player. False after such an error.
template <typename Decode>
bool decodeSafely(Shared& s, Decode decode) {
  try {
    decode();
    return true;
  } catch (...) {
    const Lock lock(s.mutex);
    s.failure = std::current_exception();
    s.length = 0;
    s.changed.notify_all();
    return false;
  }
}

void serve(Shared& s, Decoder& d) {
  Lock lock(s.mutex);
  for (;;) {
    std::optional<Task> task;
    s.changed.wait(lock, [&] {
      if (s.quitting) return true;
      task = nextTask(s);
      return task.has_value();
    });
    if (s.quitting) return;
    lock.unlock();
    if (!decodeSafely(s, [&] { runTask(s, d, *task); })) return;
    lock.lock();
  }
}

// Before the thread starts: the first frame, which the first pass shows,
// and whose time every seek is checked by.
void takeFirstFrame(Shared& s, Decoder& d) {
  Outcome outcome = Outcome::Ended;
  if (!decodeSafely(s, [&] { outcome = decodeOne(s, d); })) return;
  if (outcome != Outcome::Decoded) return;
  const Lock lock(s.mutex);
  if (const StoredFrame* first = s.store.find(0)) s.firstTimeMs = first->timeMs;
}

}  // namespace

Reel::Reel() : shared_(std::make_unique<ReelShared>()) {}

Reel::~Reel() {
  {
    const Lock lock(shared_->mutex);
    shared_->quitting = true;
  }
  shared_->changed.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool Reel::open(const std::string& path, std::size_t budgetBytes) {
  auto decoder = std::make_unique<ReelDecoder>();
  decoder->path = path;
  if (!decoder->capture.open(path, cv::CAP_ANY)) return false;
  framesPerSecond_ = decoder->capture.get(cv::CAP_PROP_FPS);
  frameCount_ = decoder->capture.get(cv::CAP_PROP_FRAME_COUNT);
  frameSize_ = {
      static_cast<int>(decoder->capture.get(cv::CAP_PROP_FRAME_WIDTH)),
      static_cast<int>(decoder->capture.get(cv::CAP_PROP_FRAME_HEIGHT))};
  shared_->framesPerSecond = framesPerSecond_;
  shared_->frameCount = frameCount_;
  shared_->store.setBudget(budgetBytes);
  takeFirstFrame(*shared_, *decoder);
  opened_ = true;
  if (shared_->failure) return true;  // nothing more to decode
  thread_ = std::thread([shared = shared_.get(), owned = std::move(decoder)] {
    serve(*shared, *owned);
  });
  return true;
}

void Reel::setBudget(std::size_t budgetBytes) {
  const Lock lock(shared_->mutex);
  shared_->store.setBudget(budgetBytes);
}

FrameIndex Reel::indexAtTime(double timeMs) const {
  // As the library's seek by time: the nearest frame at the file's rate,
  // held inside the video.
  const double frame = timeMs / kMsPerSecond * framesPerSecond_ + kHalf;
  if (!(frame > 0.0)) return 0;
  if (frameCount_ > 0.0 && frame > frameCount_)
    return static_cast<FrameIndex>(frameCount_);
  if (!std::isfinite(frame) ||
      frame >= static_cast<double>(std::numeric_limits<FrameIndex>::max()))
    return 0;
  return static_cast<FrameIndex>(frame);
}

void Reel::steer(FrameIndex focus, bool playing) {
  {
    const Lock lock(shared_->mutex);
    shared_->focus = focus;
    shared_->playing = playing;
    shared_->store.setFocus(std::max<FrameIndex>(0, focus));
  }
  shared_->changed.notify_all();
}

void Reel::request(FrameIndex index) {
  {
    const Lock lock(shared_->mutex);
    shared_->focus = index;
    shared_->store.setFocus(index);
    shared_->demand = index;
  }
  shared_->changed.notify_all();
}

bool Reel::waitFor(FrameIndex index, double timeoutMs) {
  Lock lock(shared_->mutex);
  const auto answered = [&] {
    return index < 0 || !opened_ || index >= shared_->length ||
           shared_->store.holds(index);
  };
  if (!answered()) shared_->demand = index;
  shared_->changed.notify_all();
  return shared_->changed.wait_for(
      lock, std::chrono::duration<double, std::milli>(timeoutMs), answered);
}

std::optional<StoredFrame> Reel::take(FrameIndex index) {
  Lock lock(shared_->mutex);
  if (shared_->failure) std::rethrow_exception(shared_->failure);
  if (index < 0 || !opened_) return std::nullopt;
  for (;;) {
    if (shared_->failure) std::rethrow_exception(shared_->failure);
    if (const StoredFrame* frame = shared_->store.find(index)) return *frame;
    if (index >= shared_->length) return std::nullopt;
    shared_->demand = index;
    shared_->changed.notify_all();
    shared_->changed.wait(lock);
  }
}

std::optional<StoredFrame> Reel::peek(FrameIndex index) const {
  const Lock lock(shared_->mutex);
  if (const StoredFrame* frame = shared_->store.find(index)) return *frame;
  return std::nullopt;
}

ReelCounters Reel::counters() const {
  const Lock lock(shared_->mutex);
  ReelCounters counters;
  counters.bytes = shared_->store.bytes();
  counters.seeksExact = shared_->seeksExact;
  counters.length = shared_->length == kUnknownLength ? -1 : shared_->length;
  return counters;
}

std::size_t defaultFrameBudget() {
  const std::uint64_t share = physicalMemoryBytes() / kMemoryShare;
  if (share == 0) return kMostBudgetBytes;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(kMostBudgetBytes, share));
}

}  // namespace drs
