#include "reel/reel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <utility>

#include "platform/platform.h"
#include "reel/frame_times.h"
#include "reel/reader.h"

namespace drs {
namespace {

constexpr FrameIndex kUnknownLength = std::numeric_limits<FrameIndex>::max();
constexpr FrameIndex kUnknownPosition = -1;  // the next read gives who knows
constexpr double kMsPerSecond = 1000.0;
constexpr double kHalf = 0.5;
constexpr std::size_t kLeastBudgetBytes = std::size_t{1} << 30U;  // 1 GiB
constexpr std::uint64_t kMemoryShare = 4;  // a quarter of the machine's
constexpr std::uint64_t kFreeShare = 2;    // half of what is free
// Reads tried past one that fails inside a video: the decoder may reject a
// damaged frame or several and then go on (each try moves on by one
// packet), where a video cut off fails every try at once.
constexpr int kDamagedReadTries = 64;
// The longest stretch of frames taken as lost to damage where a frame's
// time jumps ahead; a longer jump is the stream's clock jumping, and the
// frames are counted on.
constexpr double kMostLostMs = 10000.0;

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
  // The thread waits with nothing to decode, or has ended.
  bool resting = false;
  // The thread has tried to open the video, and whether it opened.
  bool openTried = false;
  bool openedOk = false;
  double framesPerSecond = 0.0;
  double frameCount = 0.0;
  bool lengthLearned = false;  // frameCount is every frame counted
  std::string format;  // of the frames as the reader converts them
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

// The thread's side, as free functions over what it shares and owns. A
// function that takes the lock as its first word runs while it is held.
namespace {

using Lock = std::unique_lock<std::mutex>;
using Shared = ReelShared;
using Decoder = ReelDecoder;

bool demandOpen(const Lock& /*held*/, const Shared& s) {
  return s.demand >= 0 && s.demand < s.length && !s.store.holds(s.demand);
}

FrameIndex aheadFrames(const Lock& /*held*/, const Shared& s) {
  return std::min(kAheadFrames, s.store.capacity() / 2);
}

// The chunk before the run held around the focus, no longer than the
// store keeps beside the frames it holds ahead.
std::optional<Task> behindTask(const Lock& /*held*/, const Shared& s,
                               FrameIndex focus) {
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
std::optional<Task> nextTask(const Lock& lock, const Shared& s) {
  if (demandOpen(lock, s)) return Task{s.demand, s.demand, true};
  const FrameIndex focus = std::max<FrameIndex>(0, s.focus);
  const FrameIndex lastAhead =
      std::min(focus + aheadFrames(lock, s), s.length - 1);
  for (FrameIndex index = focus; index <= lastAhead; ++index) {
    if (!s.store.holds(index) && s.store.wouldKeep(index))
      return Task{index, lastAhead, false};
  }
  if (s.playing || focus >= s.length) return std::nullopt;
  return behindTask(lock, s, focus);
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

// Chunks as long as a seek costs in reads, so that the
// seek costs no more than the frames it brings.
void sizeChunks(const Lock& /*held*/, Shared& s, const Decoder& d) {
  if (!(d.readMs > 0.0)) return;
  const auto reads = static_cast<FrameIndex>(d.seekMs / d.readMs);
  s.chunkFrames = std::max(kBehindChunkFrames, reads);
  s.seekTimed = true;
}

void reopen(Decoder& d) {
  d.reader->rewind();
  d.next = 0;
  d.lastRead = kUnknownPosition;
  d.proven = true;
}

// From now on this video is read forward from points known to be exact,
// and what seeks gave is dropped.
void forgetSeeks(const Lock& /*held*/, Shared& s) {
  s.seeksExact = false;
  s.store.dropInexact();
}

// A seek landed elsewhere than it said: the read goes on from a point
// known to be exact.
Outcome distrustSeeks(const Lock& lock, Shared& s, Decoder& d) {
  forgetSeeks(lock, s);
  d.next = kUnknownPosition;
  d.lastRead = kUnknownPosition;
  return Outcome::Mismatch;
}

// A reader that itself reports landing elsewhere is caught at once; one
// whose seeks land where they say needs no frame held to prove them.
void seekTo(Shared& s, Decoder& d, FrameIndex target) {
  const auto start = std::chrono::steady_clock::now();
  const bool landed = d.reader->seek(target);
  follow(d.seekMs, msSince(start));
  d.next = target;
  d.lastRead = kUnknownPosition;
  d.proven = landed && d.reader->exact();
  d.runStart = target;
  const Lock lock(s.mutex);
  sizeChunks(lock, s, d);
  if (!landed) distrustSeeks(lock, s, d);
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

// Frames decoded behind a frame that has to be sought, in the same go: as
// many as half a seek costs in reads, so that steps back from there need
// no other seek, within half the store. Before any seek is timed, it is
// taken to cost that much: a seek on a long key frame interval is the
// one that most needs the frames.
FrameIndex jumpBehindFrames(const Shared& s) {
  const Lock lock(s.mutex);
  const FrameIndex most = std::max(kJumpBehindFrames, s.store.capacity() / 2);
  if (!s.seekTimed) return most;
  return std::clamp<FrameIndex>(s.chunkFrames / 2, kJumpBehindFrames, most);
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
  if (d.reader->exact() && !task.demanded) {
    seekTo(s, d, first);
    return;
  }
  if (!d.reader->exact() && heldProven(s, first - 1)) {
    seekTo(s, d, first - 1);
    return;
  }
  const FrameIndex behind = task.demanded ? jumpBehindFrames(s) : 0;
  const FrameIndex target = std::max<FrameIndex>(0, first - behind);
  // Some files seek wrongly to their very start, and a reopened file
  // starts there for certain.
  if (target == 0) {
    reopen(d);
    return;
  }
  seekTo(s, d, target);
}

double framePeriodMs(const Shared& s) {
  if (!(s.framesPerSecond > 0.0) || !std::isfinite(s.framesPerSecond))
    return 0.0;
  return kMsPerSecond / s.framesPerSecond;
}

// Whether a frame read after a seek has the time its index says, by the
// rate and a proven frame nearby; true where nothing tells.
bool plausibleTime(const Lock& /*held*/, const Shared& s, FrameIndex index,
                   double timeMs) {
  const double periodMs = framePeriodMs(s);
  if (!(periodMs > 0.0)) return true;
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
  const double expectedMs =
      *knownMs + static_cast<double>(index - at) * periodMs;
  return std::abs(timeMs - expectedMs) <= kHalf * periodMs;
}

// A frame read where one is held already.
Outcome compareWithHeld(const Lock& lock, Shared& s, Decoder& d,
                        FrameIndex index, const StoredFrame& held,
                        const cv::Mat& picture, double timeMs) {
  const bool same = samePicture(held.picture, picture);
  if (held.exact && !d.proven) {
    if (!same) return distrustSeeks(lock, s, d);
    s.store.markExact(d.runStart, index);
    d.proven = true;
    return Outcome::Decoded;
  }
  if (!held.exact && d.proven) {
    if (!same) {
      distrustSeeks(lock, s, d);
      d.next = index + 1;  // this read itself is proven
      s.store.put(index, {picture, timeMs, true});
      return Outcome::Decoded;
    }
    s.store.markExact(index, index);
    return Outcome::Decoded;
  }
  if (!same && !held.exact) return distrustSeeks(lock, s, d);
  return Outcome::Decoded;
}

// Whether a frame at `index` lies inside the video as the file tells its
// length; a file that tells none (a raw stream, say) may go on anywhere.
bool insideVideo(const Shared& s, FrameIndex index) {
  const bool told = s.frameCount > 0.0 && std::isfinite(s.frameCount);
  return !told || static_cast<double>(index) < s.frameCount;
}

Outcome readFailed(Shared& s, Decoder& d, FrameIndex index) {
  const Lock lock(s.mutex);
  // A read after a seek that fails inside the video says the seek went
  // astray, not that the video ended.
  if (!d.proven && insideVideo(s, index)) return distrustSeeks(lock, s, d);
  s.length = std::min(s.length, index);
  d.next = kUnknownPosition;
  d.lastRead = kUnknownPosition;
  s.changed.notify_all();
  return Outcome::Ended;
}

// Reads (or, without `decode`, passes over) the next frame. A read that
// fails inside the video, on from the start or a proven frame, is taken
// as a damaged frame and tried again: only a video that gives no more
// frames has ended.
bool readOn(const Shared& s, Decoder& d, cv::Mat& picture, bool decode,
            FrameRead& read) {
  for (int tries = 0;; ++tries) {
    if (d.reader->read(decode ? &picture : nullptr, read)) {
      if (tries > 0) d.pastDamage = true;
      return true;
    }
    if (!d.proven || tries >= kDamagedReadTries || !insideVideo(s, d.next))
      return false;
  }
}

// Where a frame just read stands, and its time. A frame is the next one
// in decoding order: a gap in the file's own times (a variable rate, or a
// stream whose damaged packets the decoder dropped unseen) loses no index.
// Only right after a read that failed do the gaps in the times count the
// frames lost to it, until a frame comes one period on again. A time that
// does not move on (as some decoders give for the frames they hand out
// last) is one period on from the last.
struct Placed {
  FrameIndex index = 0;
  double timeMs = 0.0;
  // A gap in the times that lost no index: past it, the library's seeks,
  // which count frames by their times, land elsewhere than their index.
  bool uncountedGap = false;
  // Placed by the reader itself, from the frame's own time.
  bool byTime = false;
};

Placed placeRead(const Shared& s, Decoder& d, const FrameRead& read) {
  const double reportedMs = read.timeMs;
  if (read.index != kIndexUnknown)
    return {read.index, reportedMs, false, true};
  Placed placed{d.next, reportedMs};
  const double periodMs = framePeriodMs(s);
  if (d.lastRead == kUnknownPosition || d.lastRead + 1 != d.next ||
      !(periodMs > 0.0)) {
    d.pastDamage = false;
    return placed;
  }
  const double aheadMs = reportedMs - d.lastTimeMs;
  if (!(aheadMs >= kHalf * periodMs)) {
    placed.timeMs = d.lastTimeMs + periodMs;
    return placed;
  }
  const auto frames = static_cast<FrameIndex>(std::lround(aheadMs / periodMs));
  if (!d.pastDamage || aheadMs > kMostLostMs) {
    placed.uncountedGap = frames > 1;
    return placed;
  }
  if (frames <= 1) d.pastDamage = false;
  placed.index = d.lastRead + std::max<FrameIndex>(1, frames);
  return placed;
}

// The frames lost between the last one read and `index` show the last
// one, as a player holds its picture over a dropped frame; they take no
// memory of their own. Right after a seek, with no frame read before
// them, they show the frame read (`read`, where it was converted).
void standInForLost(const Lock& /*held*/, Shared& s, const Decoder& d,
                    FrameIndex index, const StoredFrame* read) {
  const StoredFrame* last = s.store.find(d.lastRead);
  const FrameIndex from = last != nullptr ? d.lastRead : d.next - 1;
  if (last == nullptr) last = read;
  if (last == nullptr) return;
  const StoredFrame shown = *last;
  const double periodMs = framePeriodMs(s);
  for (FrameIndex lost = from + 1; lost < index; ++lost) {
    if (s.store.holds(lost)) continue;
    StoredFrame standIn = shown;
    standIn.timeMs =
        shown.timeMs + static_cast<double>(lost - from) * periodMs;
    standIn.standIn = true;
    s.store.put(lost, standIn);
  }
}

// Moves the reading on past a frame placed at `placed`.
// False where the times leave a gap after a seek not yet proven: such a
// gap cannot be told from a seek gone astray.
bool moveOn(const Lock& lock, Shared& s, Decoder& d, const Placed& placed,
            const StoredFrame* read = nullptr) {
  // A frame that the decoder hands out late, as it may around damage,
  // takes its own place; the reading goes on from where it was.
  if (placed.byTime && placed.index < d.next) return true;
  const bool lost = placed.index > d.next;
  if ((lost || placed.uncountedGap) && !d.proven) return false;
  if (placed.uncountedGap && s.seeksExact) forgetSeeks(lock, s);
  if (lost) standInForLost(lock, s, d, placed.index, read);
  d.next = placed.index + 1;
  d.lastRead = placed.index;
  d.lastTimeMs = placed.timeMs;
  s.reach = std::max(s.reach, d.next);
  return true;
}

// Reads the next frame and keeps it, checking it against one held.
Outcome decodeOne(Shared& s, Decoder& d) {
  // Pixels no one else holds: the store's frames are shared.
  cv::Mat picture;
  {
    const Lock lock(s.mutex);
    picture = s.store.takeSpare();
  }
  const auto start = std::chrono::steady_clock::now();
  FrameRead read;
  if (!readOn(s, d, picture, true, read)) return readFailed(s, d, d.next);
  follow(d.readMs, msSince(start));
  const Placed placed = placeRead(s, d, read);
  const FrameIndex index = placed.index;
  const bool unproven = !d.proven;
  const StoredFrame frame{picture, placed.timeMs, d.proven};
  std::string format = d.reader->format();
  const Lock lock(s.mutex);
  if (format != s.format) s.format = std::move(format);
  if (!moveOn(lock, s, d, placed, &frame)) return distrustSeeks(lock, s, d);
  Outcome outcome = Outcome::Decoded;
  const StoredFrame* held = s.store.find(index);
  if (held != nullptr && held->standIn) {
    s.store.put(index, frame);
  } else if (held != nullptr) {
    outcome = compareWithHeld(lock, s, d, index, *held, picture, placed.timeMs);
  } else if (unproven && !plausibleTime(lock, s, index, placed.timeMs)) {
    outcome = distrustSeeks(lock, s, d);
  } else {
    s.store.put(index, frame);
  }
  s.changed.notify_all();
  return outcome;
}

// Passes over a frame without converting it, where it is held already or
// too far off to keep.
Outcome skipOne(Shared& s, Decoder& d) {
  cv::Mat none;
  FrameRead read;
  if (!readOn(s, d, none, false, read)) return readFailed(s, d, d.next);
  const Placed placed = placeRead(s, d, read);
  const Lock lock(s.mutex);
  if (!moveOn(lock, s, d, placed)) return distrustSeeks(lock, s, d);
  return Outcome::Decoded;
}

bool shouldSkip(const Shared& s, const Decoder& d, const Task& task) {
  if (!d.proven) return false;
  const Lock lock(s.mutex);
  if (s.store.holds(d.next)) return true;
  return d.next < task.first - s.store.capacity();
}

// A frame that a key waits for stops a stretch decoded for later, unless
// the stretch reaches it on its way: its seek is paid for already.
bool interrupted(const Shared& s, const Decoder& d, const Task& task) {
  const Lock lock(s.mutex);
  if (s.quitting) return true;
  if (task.demanded || !demandOpen(lock, s)) return false;
  return s.demand < d.next || s.demand > task.last;
}

void runTask(Shared& s, Decoder& d, const Task& task) {
  positionFor(s, d, task);
  while (d.next != kUnknownPosition) {
    // Past the stretch, one more read where it checks an unproven seek.
    if (d.next > task.last && (d.proven || !heldProven(s, d.next))) return;
    const Outcome outcome =
        shouldSkip(s, d, task) ? skipOne(s, d) : decodeOne(s, d);
    if (outcome != Outcome::Decoded) return;
    if (interrupted(s, d, task)) return;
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
    s.resting = true;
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
      task = nextTask(lock, s);
      const bool wasResting = s.resting;
      s.resting = !task;
      if (s.resting && !wasResting) s.changed.notify_all();
      return task.has_value();
    });
    if (s.quitting) return;
    lock.unlock();
    if (!decodeSafely(s, [&] { runTask(s, d, *task); })) return;
    lock.lock();
  }
}

// The thread's first work: the first frame, which the first pass shows,
// whose size the videos' shares of memory go by, and whose time every
// seek is checked by. False where nothing more can be decoded.
bool takeFirstFrame(Shared& s, Decoder& d) {
  Outcome outcome = Outcome::Ended;
  const bool safe = decodeSafely(s, [&] { outcome = decodeOne(s, d); });
  const Lock lock(s.mutex);
  const StoredFrame* first = s.store.find(0);
  if (safe && outcome == Outcome::Decoded && first != nullptr) {
    s.firstTimeMs = first->timeMs;
    s.firstSize = first->picture.size();
    s.firstBytes = first->picture.total() * first->picture.elemSize();
  }
  s.firstTried = true;
  s.changed.notify_all();
  return safe;
}

// The file has told every frame's time: the video's length is known
// before decoding reaches its end.
void learnLength(Shared& s, FrameIndex length) {
  {
    const Lock lock(s.mutex);
    s.frameCount = static_cast<double>(length);
    s.lengthLearned = true;
    s.length = std::min(s.length, length);
  }
  s.changed.notify_all();
}

// Opens the video and tells what it is, or that it did not open.
bool openVideo(Shared& s, Decoder& d) {
  ReaderOptions options;
  options.kind = d.kind;
  options.decoderThreads = decoderThreadsPerVideo();
  options.lengthKnown = [&s](FrameIndex length) { learnLength(s, length); };
  d.reader = openReader(d.path, options);
  const bool opened = d.reader != nullptr;
  const double framesPerSecond = opened ? d.reader->framesPerSecond() : 0.0;
  const double frameCount = opened ? d.reader->frameCount() : 0.0;
  const Lock lock(s.mutex);
  s.framesPerSecond = framesPerSecond;
  if (!s.lengthLearned) s.frameCount = frameCount;
  if (opened) s.times = d.reader->times();
  s.openedOk = opened;
  s.openTried = true;
  s.changed.notify_all();
  return opened;
}

// The thread's whole work. It opens the video itself, below the loop, so
// that the decoder's own threads, which the opening starts, give way to
// the loop as it does.
void runReel(Shared& s, Decoder& d) {
  giveWayToTheLoop();
  if (openVideo(s, d) && takeFirstFrame(s, d)) serve(s, d);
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

bool Reel::open(const std::string& path, std::size_t budgetBytes,
                ReaderKind kind) {
  auto decoder = std::make_unique<ReelDecoder>();
  decoder->path = path;
  decoder->kind = kind;
  shared_->store.setBudget(budgetBytes);
  thread_ = std::thread([shared = shared_.get(), owned = std::move(decoder)] {
    runReel(*shared, *owned);
  });
  Lock lock(shared_->mutex);
  shared_->changed.wait(lock, [&] { return shared_->openTried; });
  if (!shared_->openedOk) {
    lock.unlock();
    thread_.join();
    return false;
  }
  framesPerSecond_ = shared_->framesPerSecond;
  opened_ = true;
  return true;
}

double Reel::frameCount() const {
  const Lock lock(shared_->mutex);
  return shared_->frameCount;
}

std::optional<FrameIndex> Reel::frameByTime(FrameIndex from,
                                            double offsetMs) const {
  std::shared_ptr<const FrameTimes> times;
  {
    const Lock lock(shared_->mutex);
    times = shared_->times;
  }
  if (!times) return std::nullopt;
  return times->nearest(from, offsetMs);
}

std::string Reel::format() const {
  const Lock lock(shared_->mutex);
  return shared_->format;
}

std::size_t Reel::frameBytes() const {
  Lock lock(shared_->mutex);
  if (!opened_) return 0;
  shared_->changed.wait(lock, [&] { return shared_->firstTried; });
  return shared_->firstBytes;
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

bool Reel::waitSettled(double timeoutMs) {
  if (!thread_.joinable()) return true;
  Lock lock(shared_->mutex);
  return shared_->changed.wait_for(
      lock, std::chrono::duration<double, std::milli>(timeoutMs),
      [&] { return shared_->resting && !nextTask(lock, *shared_); });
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

std::optional<StoredFrame> Reel::takeHeld(FrameIndex index) {
  const Lock lock(shared_->mutex);
  if (shared_->failure) std::rethrow_exception(shared_->failure);
  if (const StoredFrame* frame = shared_->store.find(index)) return *frame;
  return std::nullopt;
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
  counters.reach = shared_->reach;
  return counters;
}

std::size_t frameBudget(double bytesPerSecond, double pairBytes) {
  // Beside the seconds behind: the frames ahead, the one on screen, and
  // the spare memory the next frames are decoded into.
  constexpr auto kBesideFrames =
      static_cast<double>(kAheadFrames + 1 + kSpareFrames);
  const double wanted =
      std::max(static_cast<double>(kLeastBudgetBytes),
               bytesPerSecond * kHeldSeconds + pairBytes * kBesideFrames);
  std::uint64_t limit = physicalMemoryBytes() / kMemoryShare;
  const std::uint64_t free = availableMemoryBytes() / kFreeShare;
  if (free > 0 && (limit == 0 || free < limit)) limit = free;
  if (limit == 0) return kLeastBudgetBytes;
  return static_cast<std::size_t>(std::min(wanted, static_cast<double>(limit)));
}

std::size_t defaultFrameBudget() { return frameBudget(0.0, 0.0); }

int decoderThreadsPerVideo() {
  // Both videos decode at once while playing: each takes half, so that
  // the two together run no more threads than there are cores.
  constexpr int kVideosDecoding = 2;
  return std::max(1, coresAllowed() / kVideosDecoding);
}

}  // namespace drs
