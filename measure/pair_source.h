#pragma once
// The pairs of two videos' frames, pair after pair from the first: the one
// source that the batch run and the background pass both measure, so
// that they pair the same frames.

#include <cstddef>
#include <memory>
#include <optional>

#include "frame/frame.h"
#include "frame/frame_index.h"
#include "measure/pairing.h"
#include "reel/reader.h"

namespace drs {

// One video's frame in a pair, at its index and its own time; where the
// match gives the first's frame no second, the second's is kIndexUnknown,
// with no picture.
struct PairedFrame {
  FrameIndex index = 0;
  Frame frame;
  double timeMs = 0.0;
};

struct FramePair {
  FrameIndex pair = 0;
  PairedFrame first;
  PairedFrame second;

  // Whether both frames are there to be measured.
  [[nodiscard]] bool matched() const { return second.index != kIndexUnknown; }
};

class FrameFeed;

class PairSource {
 public:
  // Reads both videos from their start. With `framesAhead` above 0 each
  // video is decoded on a thread of its own, that many frames ahead of
  // the asking thread; with 0 the asking thread reads them itself.
  PairSource(std::unique_ptr<Reader> first, std::unique_ptr<Reader> second,
             Pairing pairing, std::size_t framesAhead);
  ~PairSource();
  PairSource(const PairSource&) = delete;
  PairSource& operator=(const PairSource&) = delete;
  PairSource(PairSource&&) = delete;
  PairSource& operator=(PairSource&&) = delete;

  // The next pair, from pair 0 on, its frames as secondOfFirst pairs them
  // by both videos' own times; nothing from where either video ends or
  // gives a frame that no metric can be taken of, where the pairing asks
  // for a frame of the second before one it has already served but the
  // last, or past the end of the match.
  std::optional<FramePair> next();
  [[nodiscard]] const Pairing& pairing() const { return pairing_; }
  // As many pairs as the files' frame counts tell of; 0 or less where
  // they tell none.
  [[nodiscard]] double expectedPairs() const { return expected_; }

 private:
  Pairing pairing_;
  PairTimes times_;
  double expected_ = 0.0;
  FrameIndex nextPair_ = 0;
  bool ended_ = false;
  std::unique_ptr<FrameFeed> first_;
  std::unique_ptr<FrameFeed> second_;
};

}  // namespace drs
