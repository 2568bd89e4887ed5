#pragma once
// The decoded frames of one video by index, within a memory budget: when
// it is full, the frames farthest from the one on screen go first.

#include <cstddef>
#include <map>
#include <optional>

#include "frame/frame.h"
#include "frame/frame_index.h"

namespace drs {

// Frames' worth of memory kept, within the budget, for the frames the
// decoder holds in flight, until the reader tells how many: its pool hands
// a dropped frame's memory to the next frame decoded.
constexpr std::size_t kSpareFrames = 2;

// Frames kept decoded ahead of the one on screen.
constexpr FrameIndex kAheadFrames = 8;
// Frames kept behind the focus while the store keeps to its size, for a
// step back right after a pause.
constexpr FrameIndex kKeptBehindAtSize = kAheadFrames;

struct StoredFrame {
  Frame picture;        // as decoded
  double timeMs = 0.0;  // the video's own time of the frame
  // Decoded forward from the start, or from a seek that a frame already
  // known has proven to land where it said.
  bool exact = true;
  // Lost to damage in the file: shows the picture of frame `shows`, the
  // last good one before it.
  bool standIn = false;
  FrameIndex shows = kIndexUnknown;
};

struct FrameRun {
  FrameIndex first = 0;
  FrameIndex last = 0;
};

class FrameStore {
 public:
  explicit FrameStore(std::size_t budgetBytes = 0) : budget_(budgetBytes) {}

  void setBudget(std::size_t budgetBytes);
  // How many frames the decoder holds beside those stored: the budget
  // keeps room for them.
  void setFramesInFlight(std::size_t frames);
  // The frame that distances are measured from: the one on screen.
  void setFocus(FrameIndex focus);
  // While playing, a frame behind the focus counts kAheadFrames farther
  // off than it is: playback needs the frames ahead first, and a store
  // with room for few frames would otherwise drop each one decoded ahead
  // for those just shown, and decode it again.
  void setPlaying(bool playing);
  [[nodiscard]] bool playing() const { return playing_; }
  // Whether a frame put at `index` now would stay: the store has room, or
  // holds a frame farther from the focus.
  [[nodiscard]] bool wouldKeep(FrameIndex index) const;
  // How many frames it holds from `first` to `last`.
  [[nodiscard]] FrameIndex countHeld(FrameIndex first, FrameIndex last) const;

  // Keeps a frame (replacing one held at that index), then drops the
  // frames farthest from the focus until the store fits its budget; the
  // nearest frame always stays. While it keeps to its size, a frame put
  // takes the place of one far behind rather than growing the store.
  void put(FrameIndex index, StoredFrame frame);
  // Playback fell behind: until the next pause the store keeps to its
  // size, so that no frame decoded takes memory new to the process.
  void keepToSize() { growing_ = false; }
  [[nodiscard]] const StoredFrame* find(FrameIndex index) const;
  [[nodiscard]] bool holds(FrameIndex index) const {
    return find(index) != nullptr;
  }
  // The exact frame nearest `index` (other than itself), with its index in
  // `at`; nullptr when none is held.
  [[nodiscard]] const StoredFrame* nearestExact(FrameIndex index,
                                                FrameIndex& at) const;
  void markExact(FrameIndex first, FrameIndex last);
  // Drops every frame that no exact decoding has confirmed.
  void dropInexact();

  // The unbroken run of held frames that contains `index`.
  [[nodiscard]] std::optional<FrameRun> runAround(FrameIndex index) const;
  // How many frames of the size held fit in the budget; at least one.
  [[nodiscard]] FrameIndex capacity() const;
  [[nodiscard]] std::size_t bytes() const { return bytes_; }
  [[nodiscard]] std::size_t count() const { return frames_.size(); }

 private:
  void evictFarthest();
  // Drops frames far behind the focus, the farthest first, until the
  // store holds no more than `bytes`.
  void dropFarBehind(std::size_t bytes);
  // How far the frame is from the focus, for keeping it.
  [[nodiscard]] FrameIndex reach(FrameIndex index) const;
  // The budget less the room its spare memory may take.
  [[nodiscard]] std::size_t budgetForFrames() const;

  std::map<FrameIndex, StoredFrame> frames_;
  std::size_t bytes_ = 0;
  std::size_t budget_;
  std::size_t frameBytes_ = 0;  // of the last frame put
  std::size_t framesInFlight_ = kSpareFrames;
  FrameIndex focus_ = 0;
  bool playing_ = false;
  bool growing_ = true;
};

}  // namespace drs
