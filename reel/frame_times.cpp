#include "reel/frame_times.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "frame/ffmpeg.h"
#include "platform/clock.h"

namespace drs {
namespace {

// Packets read on past a frame before its place in time order is taken as
// settled: a frame is stored this far at the most from its place, with
// room to spare (H.264 and HEVC reorder 16 frames at the most).
constexpr std::size_t kReorderPackets = 64;
constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
// Packets after a damaged one within which a jump in the decoding times
// counts as packets lost to the damage: the demuxer marks the packet it
// found damaged, and drops those it could not find at all.
constexpr int kDamageReach = 8;
// A jump of more than one and a half frames' time is a frame lost.
constexpr std::int64_t kGapNumerator = 3;
constexpr std::int64_t kGapDenominator = 2;
// A time past the last frame's by half the gap before it is nearer the
// frame after it, which does not exist.
constexpr double kHalf = 0.5;

// Inserts in order; a packet's time is mostly the latest yet, so the place
// is looked for from the end.
bool insertInOrder(std::vector<std::int64_t>& times, std::int64_t time) {
  auto place = times.end();
  while (place != times.begin() && *(place - 1) > time) --place;
  if (place != times.begin() && *(place - 1) == time) return false;
  times.insert(place, time);
  return true;
}

}  // namespace

FrameTimes::FrameTimes(std::string path, int stream, double secondsPerTick,
                       std::function<void(FrameIndex)> lengthKnown)
    : settledUpTo_(kEarliest),
      lastDecodeTime_(AV_NOPTS_VALUE),
      sinceCorrupt_(kDamageReach),
      secondsPerTick_(secondsPerTick),
      lengthKnown_(std::move(lengthKnown)) {
  recent_.reserve(kReorderPackets);
  thread_ = std::thread(
      [this, path = std::move(path), stream] { pass(path, stream); });
}

FrameTimes::~FrameTimes() {
  {
    const Lock lock(mutex_);
    quitting_ = true;
  }
  thread_.join();
}

void FrameTimes::pass(const std::string& path, int stream) {
  const ffmpeg::Input input = ffmpeg::openInput(path);
  const ffmpeg::Packet packet(av_packet_alloc());
  bool whole = false;
  if (input && packet && avformat_find_stream_info(input.get(), nullptr) >= 0 &&
      stream < static_cast<int>(input->nb_streams)) {
    // Only this stream's packets are read in full.
    for (unsigned other = 0; other < input->nb_streams; ++other) {
      if (static_cast<int>(other) != stream)
        input->streams[other]->discard = AVDISCARD_ALL;
    }
    whole = true;
    while (av_read_frame(input.get(), packet.get()) >= 0) {
      const bool ours = packet->stream_index == stream &&
                        (packet->flags & AV_PKT_FLAG_DISCARD) == 0;
      const PacketTimes read{packet->pts, packet->dts, packet->duration,
                             (packet->flags & AV_PKT_FLAG_KEY) != 0,
                             (packet->flags & AV_PKT_FLAG_CORRUPT) != 0};
      av_packet_unref(packet.get());
      if (ours) note(read);
      const Lock lock(mutex_);
      if (quitting_ || untimed_) {
        whole = false;
        break;
      }
    }
  }
  FrameIndex length = 0;
  {
    const Lock lock(mutex_);
    untimed_ = untimed_ || !whole;
    for (const DamagedSpan& span : damaged_) fillLost(lock, span);
    damaged_.clear();
    done_ = true;
    settledUpTo_ = kLatest;
    length = static_cast<FrameIndex>(times_.size());
  }
  changed_.notify_all();
  if (whole && lengthKnown_) lengthKnown_(length);
}

void FrameTimes::note(const PacketTimes& packet) {
  {
    const Lock lock(mutex_);
    const std::int64_t time = packet.time;
    if (time == AV_NOPTS_VALUE) {
      untimed_ = true;
    } else {
      if (!insertInOrder(times_, time)) keepRepeated(lock, time);
      if (packet.key) insertInOrder(keys_, time);
      if (recent_.size() < kReorderPackets) {
        recent_.push_back(time);
      } else {
        recent_[recentNext_] = time;
        recentNext_ = (recentNext_ + 1) % kReorderPackets;
      }
      noteDamage(lock, packet);
      settle(lock);
    }
  }
  changed_.notify_all();
}

// A time that another frame has already (a filter's rounding gives two
// frames one time): the frames cannot be placed by their times, and are
// counted as they decode, but the times still tell where each frame
// stands, the two side by side.
void FrameTimes::keepRepeated(const Lock& /*held*/, std::int64_t time) {
  repeated_ = true;
  times_.insert(std::upper_bound(times_.begin(), times_.end(), time), time);
}

// A jump in the decoding times right after a damaged packet: the packets
// between were lost with the damage, and the frames they held, wherever
// they stand in time, lie within reordering's reach of it.
void FrameTimes::noteDamage(const Lock& /*held*/, const PacketTimes& packet) {
  const std::int64_t last = lastDecodeTime_;
  lastDecodeTime_ = packet.decodeTime;
  if (packet.corrupt) {
    sinceCorrupt_ = 0;
    return;
  }
  if (sinceCorrupt_ >= kDamageReach) return;
  ++sinceCorrupt_;
  const std::int64_t step = packet.duration;
  if (step <= 0 || last == AV_NOPTS_VALUE ||
      packet.decodeTime == AV_NOPTS_VALUE ||
      (packet.decodeTime - last) * kGapDenominator <= step * kGapNumerator)
    return;
  const auto reach = static_cast<std::int64_t>(kReorderPackets) * step;
  damaged_.push_back({last - reach, packet.time + reach, step});
}

void FrameTimes::settle(const Lock& held) {
  if (recent_.size() < kReorderPackets) return;
  const std::int64_t earliest =
      *std::min_element(recent_.begin(), recent_.end());
  while (!damaged_.empty() && earliest > damaged_.front().to) {
    fillLost(held, damaged_.front());
    damaged_.erase(damaged_.begin());
  }
  settledUpTo_ = damaged_.empty()
                     ? earliest
                     : std::min(earliest, damaged_.front().from - 1);
}

// Each gap in the times across a damaged span is frames lost there, each
// given the time it would have had: their places stay theirs.
void FrameTimes::fillLost(const Lock& /*held*/, const DamagedSpan& span) {
  std::vector<std::int64_t> lost;
  for (std::size_t at = 1; at < times_.size(); ++at) {
    const std::int64_t before = times_[at - 1];
    const std::int64_t after = times_[at];
    if (before < span.from || after > span.to) continue;
    if ((after - before) * kGapDenominator <= span.step * kGapNumerator)
      continue;
    for (std::int64_t time = before + span.step;
         (after - time) * kGapDenominator > span.step; time += span.step)
      lost.push_back(time);
  }
  for (const std::int64_t time : lost) insertInOrder(times_, time);
}

bool FrameTimes::settled(const Lock& /*held*/, std::int64_t time) const {
  return untimed_ || done_ || time <= settledUpTo_;
}

std::optional<FrameIndex> FrameTimes::indexOf(std::int64_t time) {
  Lock lock(mutex_);
  changed_.wait(lock, [&] { return settled(lock, time); });
  if (untimed_ || repeated_) return std::nullopt;
  const auto found = std::lower_bound(times_.begin(), times_.end(), time);
  if (found == times_.end() || *found != time) return std::nullopt;
  return static_cast<FrameIndex>(found - times_.begin());
}

std::optional<SeekPoint> FrameTimes::seekPoint(FrameIndex index) {
  Lock lock(mutex_);
  const auto at = static_cast<std::size_t>(index);
  changed_.wait(lock, [&] {
    return untimed_ || done_ ||
           (at < times_.size() && settled(lock, times_[at]));
  });
  if (untimed_ || repeated_ || index < 0 || at >= times_.size())
    return std::nullopt;
  SeekPoint point;
  point.frameTime = times_[at];
  const auto after =
      std::upper_bound(keys_.begin(), keys_.end(), point.frameTime);
  if (after != keys_.begin()) point.keyTime = *(after - 1);
  return point;
}

bool FrameTimes::decided(const Lock& /*held*/) const {
  return untimed_ || done_ || recent_.size() == kReorderPackets;
}

// Frame `at` has its place, or never will.
bool FrameTimes::placed(const Lock& held, std::size_t at) const {
  return untimed_ || done_ || (at < times_.size() && settled(held, times_[at]));
}

void FrameTimes::OnceNoted::operator()() {
  if (told || !note) return;
  told = true;
  note();
}

// Waits until `ready`, telling the note first where it is not ready yet,
// with the lock let go so that the pass reads on meanwhile.
void FrameTimes::awaitNoting(Lock& lock, const std::function<bool()>& ready,
                             OnceNoted& noted) const {
  if (ready()) return;
  lock.unlock();
  noted();
  lock.lock();
  changed_.wait(lock, ready);
}

// Waits until every frame up to the time `target` has its place; false
// where the stream turns out not to time its frames.
bool FrameTimes::awaitTimesUpTo(Lock& lock, double target,
                                OnceNoted& noted) const {
  // Held well inside what a 64-bit count holds: a time that far off is
  // beyond the video either way.
  constexpr double kFarthest = 1e18;
  const auto reach = static_cast<std::int64_t>(
      std::clamp(std::ceil(target), -kFarthest, kFarthest));
  awaitNoting(
      lock, [&] { return settled(lock, reach); }, noted);
  return !untimed_;
}

// Past the last frame's time by `share` of the gap before it, once the
// whole stream is read.
bool FrameTimes::beyondLast(const Lock& /*held*/, double target,
                            double share) const {
  const auto last = static_cast<double>(times_.back());
  const double gap = times_.size() > 1
                         ? last - static_cast<double>(times_[times_.size() - 2])
                         : 0.0;
  return done_ && target - last >= gap * share;
}

std::optional<FrameIndex> FrameTimes::nearest(FrameIndex from, double offsetMs,
                                              const WaitNote& note) const {
  Lock lock(mutex_);
  OnceNoted noted{note};
  const auto at = static_cast<std::size_t>(std::max<FrameIndex>(0, from));
  awaitNoting(
      lock, [&] { return placed(lock, at); }, noted);
  if (untimed_ || !(secondsPerTick_ > 0.0) || at >= times_.size())
    return std::nullopt;
  const double ticks = offsetMs / kMsPerSecond / secondsPerTick_;
  const double target = static_cast<double>(times_[at]) + ticks;
  if (!awaitTimesUpTo(lock, target, noted)) return std::nullopt;
  const auto after =
      std::lower_bound(times_.begin(), times_.end(), target,
                       [](std::int64_t time, double wanted) {
                         return static_cast<double>(time) < wanted;
                       });
  if (after == times_.begin()) return 0;
  if (after == times_.end()) {
    // Past the last frame's time by more than the gap before it: beyond
    // the video.
    const bool beyond = beyondLast(lock, target, kHalf);
    return static_cast<FrameIndex>(times_.size()) - (beyond ? 0 : 1);
  }
  const auto later = static_cast<FrameIndex>(after - times_.begin());
  const double toLater = static_cast<double>(*after) - target;
  const double toEarlier = target - static_cast<double>(*(after - 1));
  return toLater <= toEarlier ? later : later - 1;
}

std::optional<double> FrameTimes::msFromFirst(FrameIndex index,
                                              const WaitNote& note) const {
  Lock lock(mutex_);
  OnceNoted noted{note};
  const auto at = static_cast<std::size_t>(std::max<FrameIndex>(0, index));
  awaitNoting(
      lock, [&] { return placed(lock, at); }, noted);
  if (untimed_ || index < 0 || at >= times_.size()) return std::nullopt;
  return static_cast<double>(times_[at] - times_.front()) * secondsPerTick_ *
         kMsPerSecond;
}

std::optional<FrameIndex> FrameTimes::shownAt(double ms,
                                              const WaitNote& note) const {
  Lock lock(mutex_);
  OnceNoted noted{note};
  awaitNoting(
      lock, [&] { return untimed_ || done_ || !times_.empty(); }, noted);
  if (untimed_ || !(secondsPerTick_ > 0.0) || times_.empty())
    return std::nullopt;
  // A frame whose time is that time but for the rounding of two time
  // bases has come.
  constexpr double kRoundingTicks = 1e-3;
  const double target = static_cast<double>(times_.front()) +
                        ms / kMsPerSecond / secondsPerTick_ + kRoundingTicks;
  if (!awaitTimesUpTo(lock, target, noted)) return std::nullopt;
  const auto after =
      std::upper_bound(times_.begin(), times_.end(), target,
                       [](double wanted, std::int64_t time) {
                         return wanted < static_cast<double>(time);
                       });
  if (after == times_.begin()) return 0;
  if (after == times_.end() && beyondLast(lock, target, 1.0))
    return static_cast<FrameIndex>(times_.size());
  return static_cast<FrameIndex>(after - times_.begin()) - 1;
}

bool FrameTimes::timed() const {
  Lock lock(mutex_);
  changed_.wait(lock, [&] { return decided(lock); });
  return !untimed_ && !repeated_;
}

}  // namespace drs
