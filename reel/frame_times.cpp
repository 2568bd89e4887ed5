#include "reel/frame_times.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "platform/clock.h"

namespace drs {
namespace {

// A time past the last frame's by half the gap before it is nearer the
// frame after it, which does not exist.
constexpr double kHalf = 0.5;
// How often a wait tells how far the pass has come: often enough for a
// label that moves, seldom beside the pass's thousands of frames a
// second.
constexpr std::chrono::milliseconds kReportEvery(100);

}  // namespace

FrameTimes::FrameTimes(std::string path, int stream, double secondsPerTick,
                       std::function<void(FrameIndex)> lengthKnown)
    : secondsPerTick_(secondsPerTick),
      pass_(std::move(path), stream, shared_, std::move(lengthKnown)) {}

FrameTimes::~FrameTimes() = default;

bool FrameTimes::settled(const Lock& /*held*/, std::int64_t time) const {
  return shared_.untimed || shared_.done || time <= shared_.settledUpTo;
}

std::optional<FrameIndex> FrameTimes::indexOf(std::int64_t time) {
  Lock lock(shared_.mutex);
  shared_.changed.wait(lock, [&] { return settled(lock, time); });
  if (shared_.untimed || shared_.repeated) return std::nullopt;
  const auto found =
      std::lower_bound(shared_.times.begin(), shared_.times.end(), time);
  if (found == shared_.times.end() || *found != time) return std::nullopt;
  return static_cast<FrameIndex>(found - shared_.times.begin());
}

std::optional<SeekPoint> FrameTimes::seekPoint(FrameIndex index) {
  Lock lock(shared_.mutex);
  const auto at = static_cast<std::size_t>(index);
  shared_.changed.wait(lock, [&] {
    return shared_.untimed || shared_.done ||
           (at < shared_.times.size() && settled(lock, shared_.times[at]));
  });
  if (shared_.untimed || shared_.repeated || index < 0 ||
      at >= shared_.times.size())
    return std::nullopt;
  SeekPoint point;
  point.frameTime = shared_.times[at];
  const auto after = std::upper_bound(shared_.keys.begin(), shared_.keys.end(),
                                      point.frameTime);
  if (after != shared_.keys.begin()) point.keyTime = *(after - 1);
  return point;
}

bool FrameTimes::decided(const Lock& /*held*/) const {
  return shared_.untimed || shared_.done || shared_.readEnough;
}

// Frame `at` has its place, or never will.
bool FrameTimes::placed(const Lock& held, std::size_t at) const {
  return shared_.untimed || shared_.done ||
         (at < shared_.times.size() && settled(held, shared_.times[at]));
}

void FrameTimes::OnceNoted::operator()() {
  if (told || !note) return;
  told = true;
  note();
}

FrameTimes::OnceNoted::~OnceNoted() {
  if (reported) going(Progress{kIndexingTask, 1.0});
}

void FrameTimes::OnceNoted::report(Lock& lock, double share) {
  if (!going) return;
  reported = true;
  lock.unlock();
  going(Progress{kIndexingTask, std::clamp(share, 0.0, 1.0)});
  lock.lock();
}

// How far the pass has come toward frame `at`.
double FrameTimes::shareOfFrames(const Lock& /*held*/, std::size_t at) const {
  return static_cast<double>(shared_.times.size()) /
         static_cast<double>(at + 1);
}

// Waits until `ready`, telling the note first where it is not ready yet,
// with the lock let go so that the pass reads on meanwhile, and telling
// how far it has come, by `share`, as the wait goes on.
void FrameTimes::awaitNoting(Lock& lock, const std::function<bool()>& ready,
                             OnceNoted& noted,
                             const std::function<double()>& share) const {
  if (ready()) return;
  lock.unlock();
  noted();
  lock.lock();
  while (!ready()) {
    noted.report(lock, share());
    shared_.changed.wait_for(lock, kReportEvery, ready);
  }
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
  const auto share = [&] {
    if (shared_.times.empty()) return 0.0;
    const auto first = static_cast<double>(shared_.times.front());
    const double span = static_cast<double>(reach) - first;
    return span > 0.0
               ? (static_cast<double>(shared_.settledUpTo) - first) / span
               : 0.0;
  };
  awaitNoting(
      lock, [&] { return settled(lock, reach); }, noted, share);
  return !shared_.untimed;
}

// Past the last frame's time by `share` of the gap before it, once the
// whole stream is read.
bool FrameTimes::beyondLast(const Lock& /*held*/, double target,
                            double share) const {
  const auto last = static_cast<double>(shared_.times.back());
  const double gap =
      shared_.times.size() > 1
          ? last - static_cast<double>(shared_.times[shared_.times.size() - 2])
          : 0.0;
  return shared_.done && target - last >= gap * share;
}

std::optional<FrameIndex> FrameTimes::nearest(
    FrameIndex from, double offsetMs, const WaitNote& note,
    const ProgressReport& going) const {
  // Before the lock, so that its end is told with nothing held.
  OnceNoted noted(note, going);
  Lock lock(shared_.mutex);
  const auto at = static_cast<std::size_t>(std::max<FrameIndex>(0, from));
  awaitNoting(
      lock, [&] { return placed(lock, at); }, noted,
      [&] { return shareOfFrames(lock, at); });
  if (shared_.untimed || !(secondsPerTick_ > 0.0) || at >= shared_.times.size())
    return std::nullopt;
  const double ticks = offsetMs / kMsPerSecond / secondsPerTick_;
  const double target = static_cast<double>(shared_.times[at]) + ticks;
  if (!awaitTimesUpTo(lock, target, noted)) return std::nullopt;
  const auto after =
      std::lower_bound(shared_.times.begin(), shared_.times.end(), target,
                       [](std::int64_t time, double wanted) {
                         return static_cast<double>(time) < wanted;
                       });
  if (after == shared_.times.begin()) return 0;
  if (after == shared_.times.end()) {
    // Past the last frame's time by more than the gap before it: beyond
    // the video.
    const bool beyond = beyondLast(lock, target, kHalf);
    return static_cast<FrameIndex>(shared_.times.size()) - (beyond ? 0 : 1);
  }
  const auto later = static_cast<FrameIndex>(after - shared_.times.begin());
  const double toLater = static_cast<double>(*after) - target;
  const double toEarlier = target - static_cast<double>(*(after - 1));
  return toLater <= toEarlier ? later : later - 1;
}

std::optional<double> FrameTimes::msFromFirst(
    FrameIndex index, const WaitNote& note, const ProgressReport& going) const {
  OnceNoted noted(note, going);
  Lock lock(shared_.mutex);
  const auto at = static_cast<std::size_t>(std::max<FrameIndex>(0, index));
  awaitNoting(
      lock, [&] { return placed(lock, at); }, noted,
      [&] { return shareOfFrames(lock, at); });
  if (shared_.untimed || index < 0 || at >= shared_.times.size())
    return std::nullopt;
  return static_cast<double>(shared_.times[at] - shared_.times.front()) *
         secondsPerTick_ * kMsPerSecond;
}

std::optional<FrameIndex> FrameTimes::shownAt(
    double ms, const WaitNote& note, const ProgressReport& going) const {
  OnceNoted noted(note, going);
  Lock lock(shared_.mutex);
  awaitNoting(
      lock,
      [&] { return shared_.untimed || shared_.done || !shared_.times.empty(); },
      noted, [] { return 0.0; });
  if (shared_.untimed || !(secondsPerTick_ > 0.0) || shared_.times.empty())
    return std::nullopt;
  // A frame whose time is that time but for the rounding of two time
  // bases has come.
  constexpr double kRoundingTicks = 1e-3;
  const double target = static_cast<double>(shared_.times.front()) +
                        ms / kMsPerSecond / secondsPerTick_ + kRoundingTicks;
  if (!awaitTimesUpTo(lock, target, noted)) return std::nullopt;
  const auto after =
      std::upper_bound(shared_.times.begin(), shared_.times.end(), target,
                       [](double wanted, std::int64_t time) {
                         return wanted < static_cast<double>(time);
                       });
  if (after == shared_.times.begin()) return 0;
  if (after == shared_.times.end() && beyondLast(lock, target, 1.0))
    return static_cast<FrameIndex>(shared_.times.size());
  return static_cast<FrameIndex>(after - shared_.times.begin()) - 1;
}

bool FrameTimes::timed() const {
  Lock lock(shared_.mutex);
  shared_.changed.wait(lock, [&] { return decided(lock); });
  return !shared_.untimed && !shared_.repeated;
}

}  // namespace drs
