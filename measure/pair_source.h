#pragma once
// The pairs of two videos' frames, pair after pair from the first: the one
// source that the batch run and the background pass both measure, so
// that they pair the same frames.

#include <cstddef>
#include <memory>
#include <optional>

#include "frame/frame.h"
#include "frame/frame_index.h"
#include "reel/reader.h"

namespace drs {

// Which frame of each video goes into a pair: today by number, the second
// video `offset` frames ahead of the first.
struct Pairing {
  FrameIndex offset = 0;

  // The frame of each video in pair `pair` (from 0).
  [[nodiscard]] FrameIndex firstOf(FrameIndex pair) const;
  [[nodiscard]] FrameIndex secondOf(FrameIndex pair) const;
};

// One video's frame in a pair, at its index and its own time.
struct PairedFrame {
  FrameIndex index = 0;
  Frame frame;
  double timeMs = 0.0;
};

struct FramePair {
  FrameIndex pair = 0;
  PairedFrame first;
  PairedFrame second;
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

  // The next pair, from pair 0 on; nothing from where either video ends
  // or gives a frame that no metric can be taken of.
  std::optional<FramePair> next();
  // As many pairs as the files' frame counts tell of; 0 or less where
  // they tell none.
  [[nodiscard]] double expectedPairs() const { return expected_; }

 private:
  Pairing pairing_;
  double expected_ = 0.0;
  FrameIndex nextPair_ = 0;
  bool ended_ = false;
  std::unique_ptr<FrameFeed> first_;
  std::unique_ptr<FrameFeed> second_;
};

}  // namespace drs
