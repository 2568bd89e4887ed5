/*
 * Holds decoded frames in a map ordered by index and keeps a running byte total beside it, which
 * must change with each insert, replacement and erase. Distance from the focus only grows towards
 * either end of the map, so the farthest frame is at one of the two ends, and eviction and
 * wouldKeep look no further. Moving the focus or switching playback changes only how distance is
 * measured; frames go at the next put or budget change. The store takes no lock itself.
 */
#include "reel/store.h"

#include <algorithm>

namespace drs {
namespace {

FrameIndex distance(FrameIndex a, FrameIndex b) {
  return a > b ? a - b : b - a;
}

}  // namespace

void FrameStore::setBudget(std::size_t budgetBytes) {
  budget_ = budgetBytes;
  evictFarthest();
}

void FrameStore::setFramesInFlight(std::size_t frames) {
  framesInFlight_ = frames;
  evictFarthest();
}

void FrameStore::setFocus(FrameIndex focus) { focus_ = focus; }

void FrameStore::setPlaying(bool playing) {
  playing_ = playing;
  // A pause lifts keepToSize; starting to play does not bring it back.
  if (!playing) growing_ = true;
}

// While playing with the focus at 100, frame 99 counts as 9 away and frame 108 as 8, so 99 is
// dropped first.
FrameIndex FrameStore::reach(FrameIndex index) const {
  const FrameIndex away = distance(index, focus_);
  return playing_ && index < focus_ ? away + kAheadFrames : away;
}

// A store that grows takes memory new to the process for each frame, which
// the system clears first: at 2160p in 10 bits that is more than the cores
// have beside decoding, so a pair that plays in real time from a full store
// fell behind while it filled, and at the fastest rate the clearing was a
// share of every frame. Once playback has fallen behind, the memory of a
// frame far behind is reused instead; paused, the store fills behind.
void FrameStore::dropFarBehind(std::size_t bytes) {
  // With the focus at 100, frames up to 91 may go and 92 stays, even if the total is still above
  // the target.
  while (bytes_ > bytes && frames_.size() > 1 &&
         frames_.begin()->first < focus_ - kKeptBehindAtSize) {
    bytes_ -= frames_.begin()->second.picture.bytes();
    frames_.erase(frames_.begin());
  }
}

void FrameStore::put(FrameIndex index, StoredFrame frame) {
  const bool keepSize = playing_ && !growing_;
  // Taken before a replaced frame is subtracted, so putting one of equal size drops nothing.
  const std::size_t before = bytes_;
  const std::size_t size = frame.picture.bytes();
  auto found = frames_.find(index);
  if (found != frames_.end()) {
    bytes_ -= found->second.picture.bytes();
    found->second = std::move(frame);
  } else {
    frames_.emplace(index, std::move(frame));
  }
  bytes_ += size;
  // Must precede the eviction, which sizes the in-flight reserve by it.
  frameBytes_ = size;
  if (keepSize) dropFarBehind(before);
  evictFarthest();
}

const StoredFrame* FrameStore::find(FrameIndex index) const {
  const auto found = frames_.find(index);
  return found == frames_.end() ? nullptr : &found->second;
}

// Searches outwards both ways, stopping at the first exact frame on each side. On a tie the higher
// index wins, and `at` is left untouched when none is found.
const StoredFrame* FrameStore::nearestExact(FrameIndex index,
                                            FrameIndex& at) const {
  const StoredFrame* best = nullptr;
  FrameIndex bestDistance = 0;
  const auto consider = [&](const auto& entry) {
    if (entry.first == index || !entry.second.exact) return false;
    const FrameIndex away = distance(entry.first, index);
    if (best == nullptr || away < bestDistance) {
      best = &entry.second;
      bestDistance = away;
      at = entry.first;
    }
    return true;
  };
  const auto split = frames_.lower_bound(index);
  for (auto it = split; it != frames_.end(); ++it) {
    if (consider(*it)) break;
  }
  for (auto it = std::make_reverse_iterator(split); it != frames_.rend();
       ++it) {
    if (consider(*it)) break;
  }
  return best;
}

void FrameStore::markExact(FrameIndex first, FrameIndex last) {
  for (auto it = frames_.lower_bound(first);
       it != frames_.end() && it->first <= last; ++it) {
    it->second.exact = true;
  }
}

void FrameStore::dropInexact() {
  for (auto it = frames_.begin(); it != frames_.end();) {
    if (it->second.exact) {
      ++it;
      continue;
    }
    bytes_ -= it->second.picture.bytes();
    it = frames_.erase(it);
  }
}

std::optional<FrameRun> FrameStore::runAround(FrameIndex index) const {
  auto at = frames_.find(index);
  if (at == frames_.end()) return std::nullopt;
  FrameRun run{index, index};
  for (auto it = at; it != frames_.begin();) {
    --it;
    if (it->first != run.first - 1) break;
    run.first = it->first;
  }
  for (auto it = std::next(at);
       it != frames_.end() && it->first == run.last + 1; ++it) {
    run.last = it->first;
  }
  return run;
}

std::size_t FrameStore::budgetForFrames() const {
  const std::size_t reserve = framesInFlight_ * frameBytes_;
  // The comparison keeps the unsigned subtraction from wrapping when the reserve exceeds the
  // budget.
  return budget_ > reserve ? budget_ - reserve : 0;
}

FrameIndex FrameStore::capacity() const {
  if (frameBytes_ == 0) return 1;
  return std::max<FrameIndex>(
      1, static_cast<FrameIndex>(budgetForFrames() / frameBytes_));
}

bool FrameStore::wouldKeep(FrameIndex index) const {
  if (static_cast<FrameIndex>(frames_.size()) < capacity()) return true;
  if (frames_.empty()) return true;
  const FrameIndex farthest = std::max(reach(frames_.begin()->first),
                                       reach(std::prev(frames_.end())->first));
  // A tie is refused, so no frame is decoded just to displace one equally far off.
  return reach(index) < farthest;
}

FrameIndex FrameStore::countHeld(FrameIndex first, FrameIndex last) const {
  // Without this, the two iterators could be out of order, which std::distance does not allow
  // here.
  if (last < first) return 0;
  return static_cast<FrameIndex>(
      std::distance(frames_.lower_bound(first), frames_.upper_bound(last)));
}

void FrameStore::evictFarthest() {
  // The last frame stays even when it alone exceeds the budget.
  while (bytes_ > budgetForFrames() && frames_.size() > 1) {
    const auto lowest = frames_.begin();
    const auto highest = std::prev(frames_.end());
    const bool dropLowest = reach(lowest->first) > reach(highest->first);
    const auto farthest = dropLowest ? lowest : highest;
    bytes_ -= farthest->second.picture.bytes();
    frames_.erase(farthest);
  }
}

}  // namespace drs
