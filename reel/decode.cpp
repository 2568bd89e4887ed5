// How a reel's thread decodes: it brings its reader to a stretch of
// frames, reads them and keeps them in the store. A reader that places
// its frames by their own times needs nothing checked; for one that does
// not (the capture, or a stream without times), a seek is checked against
// frames held, frames lost to damage are found from the gaps in the
// times, and the video is read forward once its seeks are caught astray.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "platform/clock.h"
#include "reel/reel_shared.h"

namespace drs {
namespace {

constexpr double kHalf = 0.5;
// Reads tried past one that fails inside a video: the decoder may reject a
// damaged frame or several and then go on (each try moves on by one
// packet), where a video cut off fails every try at once.
constexpr int kDamagedReadTries = 64;
// The longest stretch of frames taken as lost to damage where a frame's
// time jumps ahead; a longer jump is the stream's clock jumping, and the
// frames are counted on.
constexpr double kMostLostMs = 10000.0;

using Lock = ReelLock;
using Shared = ReelShared;
using Decoder = ReelDecoder;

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
  d.lastRead = kIndexUnknown;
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
  d.next = kIndexUnknown;
  d.lastRead = kIndexUnknown;
  return Outcome::Mismatch;
}

// A reader that itself reports landing elsewhere is caught at once; one
// whose seeks land where they say needs no frame held to prove them.
void seekTo(Shared& s, Decoder& d, FrameIndex target) {
  const auto start = std::chrono::steady_clock::now();
  const bool landed = d.reader->seek(target);
  follow(d.seekMs, msSince(start));
  d.next = target;
  d.lastRead = kIndexUnknown;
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
  const bool forward = d.next != kIndexUnknown && d.next <= first;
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
                        const Frame& picture, double timeMs) {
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
  d.next = kIndexUnknown;
  d.lastRead = kIndexUnknown;
  s.changed.notify_all();
  return Outcome::Ended;
}

// Reads (or, without `decode`, passes over) the next frame. A read that
// fails inside the video, on from the start or a proven frame, is taken
// as a damaged frame and tried again: only a video that gives no more
// frames has ended.
bool readOn(const Shared& s, Decoder& d, Frame& picture, bool decode,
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
  if (read.index != kIndexUnknown) return {read.index, reportedMs, false, true};
  Placed placed{d.next, reportedMs};
  const double periodMs = framePeriodMs(s);
  if (d.lastRead == kIndexUnknown || d.lastRead + 1 != d.next ||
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
  const FrameIndex shows = last != nullptr ? d.lastRead : index;
  if (last == nullptr) last = read;
  if (last == nullptr) return;
  const StoredFrame shown = *last;
  const double periodMs = framePeriodMs(s);
  for (FrameIndex lost = from + 1; lost < index; ++lost) {
    if (s.store.holds(lost)) continue;
    StoredFrame standIn = shown;
    standIn.timeMs = shown.timeMs + static_cast<double>(lost - from) * periodMs;
    standIn.standIn = true;
    standIn.shows = shown.standIn ? shown.shows : shows;
    s.store.put(lost, standIn);
    s.damaged.insert(lost);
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

// Passes over a frame without converting it, where it is held already or
// too far off to keep.
Outcome skipOne(Shared& s, Decoder& d) {
  Frame none;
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

}  // namespace

Outcome decodeOne(Shared& s, Decoder& d) {
  Frame picture;
  const auto start = std::chrono::steady_clock::now();
  FrameRead read;
  if (!readOn(s, d, picture, true, read)) return readFailed(s, d, d.next);
  follow(d.readMs, msSince(start));
  const Placed placed = placeRead(s, d, read);
  const FrameIndex index = placed.index;
  const bool unproven = !d.proven;
  const StoredFrame frame{picture, placed.timeMs, d.proven, read.damaged,
                          read.shows};
  const std::string& format = d.reader->format();
  const Lock lock(s.mutex);
  if (format != s.format) s.format = format;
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
  if (frame.standIn && outcome == Outcome::Decoded) s.damaged.insert(index);
  s.changed.notify_all();
  return outcome;
}

void runTask(Shared& s, Decoder& d, const Task& task) {
  positionFor(s, d, task);
  while (d.next != kIndexUnknown) {
    // Past the stretch, one more read where it checks an unproven seek.
    if (d.next > task.last && (d.proven || !heldProven(s, d.next))) return;
    const Outcome outcome =
        shouldSkip(s, d, task) ? skipOne(s, d) : decodeOne(s, d);
    if (outcome != Outcome::Decoded) return;
    if (interrupted(s, d, task)) return;
  }
}

}  // namespace drs
