/*
 * Runs one video's decoding on a thread of its own and hands the decoded frames to callers by
 * index. The two sides meet only in the shared state: callers write a focus or a demand under its
 * mutex and signal, and the thread decodes towards that and fills the store. One condition
 * variable carries the signals both ways, so each wait rechecks its own condition and each signal
 * here wakes all waiters. Opening comes first: beginOpening starts the thread, and until
 * awaitOpening has succeeded the blocking getters and take give empty answers instead of waiting.
 */
#include "reel/reel.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/platform.h"
#include "reel/reel_shared.h"

namespace drs {
namespace {

using Lock = ReelLock;

constexpr std::size_t kLeastBudgetBytes = std::size_t{1} << 30U;  // 1 GiB
constexpr std::uint64_t kMemoryShare = 4;  // a quarter of the machine's
constexpr std::uint64_t kFreeShare = 2;    // half of what is free

}  // namespace

Reel::Reel() : shared_(std::make_unique<ReelShared>()) {}

Reel::~Reel() {
  {
    // Set under the mutex, or a thread that had just checked its condition and not yet slept could
    // miss the signal and the join would hang.
    const Lock lock(shared_->mutex);
    shared_->quitting = true;
  }
  shared_->changed.notify_all();
  // Not joinable when nothing was opened, or when a failed opening has already joined it.
  if (thread_.joinable()) thread_.join();
}

bool Reel::open(const std::string& path, std::size_t budgetBytes,
                ReaderKind kind) {
  beginOpening(path, budgetBytes, kind);
  return awaitOpening();
}

// Call it once per reel: assigning over a thread that is still joinable terminates the program.
void Reel::beginOpening(const std::string& path, std::size_t budgetBytes,
                        ReaderKind kind) {
  auto decoder = std::make_unique<ReelDecoder>();
  decoder->path = path;
  decoder->kind = kind;
  // No lock is needed yet, as the thread that shares the store starts only below.
  shared_->store.setBudget(budgetBytes);
  shared_->store.setPlaying(true);  // until steered: playback starts
  // The thread's function owns the decoder, so that goes with the thread; the shared state is only
  // borrowed, which holds because the destructor joins before freeing it.
  thread_ = std::thread([shared = shared_.get(), owned = std::move(decoder)] {
    runReel(*shared, *owned);
  });
}

bool Reel::awaitOpening() {
  Lock lock(shared_->mutex);
  shared_->changed.wait(lock, [&] { return shared_->openTried; });
  if (!shared_->openedOk) {
    // Released before the join, since the thread may still need the mutex in order to end.
    lock.unlock();
    thread_.join();
    return false;
  }
  framesPerSecond_ = shared_->framesPerSecond;
  opened_ = true;
  return true;
}

std::string Reel::openError() const {
  const Lock lock(shared_->mutex);
  return shared_->openError;
}

double Reel::frameCount() const {
  const Lock lock(shared_->mutex);
  return shared_->frameCount;
}

std::optional<FrameIndex> Reel::frameByTime(FrameIndex from, double offsetMs,
                                            const std::function<void()>& note,
                                            const ProgressReport& going) const {
  const std::shared_ptr<const FrameTimes> known = times();
  if (!known) return std::nullopt;
  return known->nearest(from, offsetMs, note, going);
}

// Copies the pointer under the mutex and lets go, so the time queries, which may wait for the pass
// to read further, neither block the decoding thread nor lose the object.
std::shared_ptr<const FrameTimes> Reel::times() const {
  const Lock lock(shared_->mutex);
  return shared_->times;
}

std::optional<double> Reel::msFromFirst(FrameIndex index,
                                        const std::function<void()>& note,
                                        const ProgressReport& going) const {
  const std::shared_ptr<const FrameTimes> known = times();
  if (!known) return std::nullopt;
  return known->msFromFirst(index, note, going);
}

std::optional<FrameIndex> Reel::shownAt(double ms,
                                        const std::function<void()>& note,
                                        const ProgressReport& going) const {
  const std::shared_ptr<const FrameTimes> known = times();
  if (!known) return std::nullopt;
  return known->shownAt(ms, note, going);
}

std::string Reel::format() const {
  const Lock lock(shared_->mutex);
  return shared_->format;
}

std::vector<FrameIndex> Reel::damagedFrames() const {
  const Lock lock(shared_->mutex);
  return {shared_->damaged.begin(), shared_->damaged.end()};
}

std::size_t Reel::frameBytes() const {
  Lock lock(shared_->mutex);
  // Without this check a reel that never opened would wait for a first frame nobody decodes.
  if (!opened_) return 0;
  shared_->changed.wait(lock, [&] { return shared_->firstTried; });
  return shared_->firstBytes;
}

int Reel::framesInFlight() const {
  Lock lock(shared_->mutex);
  if (!opened_) return 0;
  shared_->changed.wait(lock, [&] { return shared_->openTried; });
  return shared_->framesInFlight;
}

cv::Size Reel::frameSize() const {
  Lock lock(shared_->mutex);
  if (!opened_) return {};
  shared_->changed.wait(lock, [&] { return shared_->firstTried; });
  return shared_->firstSize;
}

void Reel::setBudget(std::size_t budgetBytes) {
  const Lock lock(shared_->mutex);
  shared_->store.setBudget(budgetBytes);
}

void Reel::steer(FrameIndex focus, bool playing) {
  {
    const Lock lock(shared_->mutex);
    shared_->focus = focus;
    // A focus before the first frame counts as frame 0 for the store, while the shared focus keeps
    // the value as given.
    shared_->store.setFocus(std::max<FrameIndex>(0, focus));
    shared_->store.setPlaying(playing);
  }
  shared_->changed.notify_all();
}

void Reel::holdAhead() {
  const Lock lock(shared_->mutex);
  shared_->holdingAhead = true;
  holding_ = true;
}

void Reel::goAhead() {
  // Read without the mutex, so repeated calls cost nothing once the hold is released.
  if (!holding_) return;
  holding_ = false;
  {
    const Lock lock(shared_->mutex);
    shared_->holdingAhead = false;
  }
  shared_->changed.notify_all();
}

void Reel::fellBehind() {
  const Lock lock(shared_->mutex);
  shared_->store.keepToSize();
}

// Returns without waiting. There is a single demand, so a later request replaces an earlier one.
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
  // Gives the condition's value at the end, so a timeout of 0 is a plain check. The demand stays
  // set after a timeout, and a later call may find the frame held.
  return shared_->changed.wait_for(
      lock, std::chrono::duration<double, std::milli>(timeoutMs), answered);
}

bool Reel::waitSettled(double timeoutMs) {
  if (!thread_.joinable()) return true;
  Lock lock(shared_->mutex);
  return shared_->changed.wait_for(
      lock, std::chrono::duration<double, std::milli>(timeoutMs),
      [&] { return shared_->resting && !nextTask(lock, *shared_); });
}

std::optional<StoredFrame> Reel::take(FrameIndex index) {
  Lock lock(shared_->mutex);
  // Checked before the index, so a failure on the thread surfaces even for an index that has no
  // frame.
  if (shared_->failure) std::rethrow_exception(shared_->failure);
  if (index < 0 || !opened_) return std::nullopt;
  // Any change wakes this, so each round looks again at everything that could end the wait: a
  // failure, the frame itself, or a length learned meanwhile that rules it out. The demand is set
  // anew each round because another call may have replaced it.
  for (;;) {
    if (shared_->failure) std::rethrow_exception(shared_->failure);
    if (const StoredFrame* frame = shared_->store.find(index)) return *frame;
    if (index >= shared_->length) return std::nullopt;
    shared_->demand = index;
    shared_->changed.notify_all();
    shared_->changed.wait(lock);
  }
}

std::optional<StoredFrame> Reel::takeHeld(FrameIndex index) {
  const Lock lock(shared_->mutex);
  if (shared_->failure) std::rethrow_exception(shared_->failure);
  if (const StoredFrame* frame = shared_->store.find(index)) return *frame;
  return std::nullopt;
}

// Unlike takeHeld, this ignores a failure on the thread and still gives a frame that is held.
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
  counters.length = shared_->length == kLengthUnknown ? -1 : shared_->length;
  counters.reach = shared_->reach;
  return counters;
}

std::size_t frameBudget(double bytesPerSecond, double pairBytes,
                        double inFlightBytes) {
  // The pairs kept ahead, and the one on screen.
  constexpr auto kBesideFrames = static_cast<double>(kAheadFrames + 1);
  const double wanted = std::max(static_cast<double>(kLeastBudgetBytes),
                                 bytesPerSecond * kHeldSeconds +
                                     pairBytes * kBesideFrames + inFlightBytes);
  std::uint64_t limit = physicalMemoryBytes() / kMemoryShare;
  const std::uint64_t free = availableMemoryBytes() / kFreeShare;
  // An amount of 0 counts as unknown and sets no limit. With 16 GiB in the machine and 6 GiB free,
  // the quarter is 4 GiB and the half 3 GiB, so the limit is 3 GiB.
  if (free > 0 && (limit == 0 || free < limit)) limit = free;
  if (limit == 0) return kLeastBudgetBytes;
  // The limit wins over the least budget: where it is 512 MiB, the result is 512 MiB and not 1
  // GiB.
  return static_cast<std::size_t>(std::min(wanted, static_cast<double>(limit)));
}

std::size_t defaultFrameBudget() { return frameBudget(0.0, 0.0, 0.0); }

int decoderThreadsPerVideo() {
  // Both videos decode at once while playing, each with a frame thread
  // for every core and one more, as FFmpeg's own choice and mpv's are:
  // a frame thread waits on the frames it refers to, and with half the
  // cores each the two left cores idle (a 2160p60 HEVC Main10 pair on six
  // cores: 59.5 pairs a second, now 84.7; on two: 22.6, now 28.5). On one
  // core the reel's thread decodes alone. FFmpeg's own choice stops at 16.
  constexpr int kMostThreads = 16;
  const int cores = coresAllowed();
  // Six cores give 7 threads, fifteen or more give 16.
  return cores <= 1 ? 1 : std::min(kMostThreads, cores + 1);
}

}  // namespace drs
