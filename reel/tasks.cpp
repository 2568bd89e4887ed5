// What a reel's thread decodes next: a frame a key waits for, the frames
// ahead of the one on screen, and while paused the frames behind it.

#include <algorithm>

#include "reel/reel_shared.h"

namespace drs {
namespace {

using Lock = ReelLock;
using Shared = ReelShared;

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

}  // namespace

bool demandOpen(const Lock& /*held*/, const Shared& s) {
  return s.demand >= 0 && s.demand < s.length && !s.store.holds(s.demand);
}

std::optional<Task> nextTask(const Lock& lock, const Shared& s) {
  if (demandOpen(lock, s)) return Task{s.demand, s.demand, true};
  if (s.holdingAhead) return std::nullopt;
  const FrameIndex focus = std::max<FrameIndex>(0, s.focus);
  const FrameIndex lastAhead =
      std::min(focus + aheadFrames(lock, s), s.length - 1);
  for (FrameIndex index = focus; index <= lastAhead; ++index) {
    if (!s.store.holds(index) && s.store.wouldKeep(index))
      return Task{index, lastAhead, false};
  }
  if (s.store.playing() || focus >= s.length) return std::nullopt;
  return behindTask(lock, s, focus);
}

}  // namespace drs
