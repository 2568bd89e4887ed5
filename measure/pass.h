#pragma once
// The metrics of every pair, measured from the first pair on by a thread
// below the loop's priority, with readers of its own beside the videos'
// stores: it never delays the picture, a key or the frames to play.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "present/strip.h"
#include "frame/frame_index.h"

namespace drs {

// A pair's figures, kept for the whole run: 20 bytes a pair.
struct PairFigures {
  float psnrY = 0.0F;
  float psnrU = 0.0F;
  float psnrV = 0.0F;
  float psnrAll = 0.0F;
  float ssimY = 0.0F;
};

class MetricsPass {
 public:
  MetricsPass() = default;
  ~MetricsPass();
  MetricsPass(const MetricsPass&) = delete;
  MetricsPass& operator=(const MetricsPass&) = delete;
  MetricsPass(MetricsPass&&) = delete;
  MetricsPass& operator=(MetricsPass&&) = delete;

  // Measures the pairs of the two files with the second `offset` frames
  // ahead, from the first pair; what was measured with another offset is
  // dropped.
  void start(const std::string& first, const std::string& second,
             FrameIndex offset);
  // Whether the pass is to wait while playback goes (see paceMeasuring):
  // told once, at the start.
  void yieldToPlayback(bool yields);
  [[nodiscard]] bool yieldsToPlayback() const;
  [[nodiscard]] bool started() const;
  // Whether the pass is to wait for now: told by the loop as playback
  // goes and stops.
  void hold(bool waiting);
  [[nodiscard]] FrameIndex offset() const;
  // How many pairs are measured, from pair 0; and whether that is all.
  [[nodiscard]] FrameIndex measured() const;
  [[nodiscard]] bool finished() const;
  [[nodiscard]] std::optional<PairFigures> at(FrameIndex pair) const;
  // The strip's scale for the PSNR-Y measured so far, found again only
  // once more pairs are measured: the labels and the strip both ask for
  // it with every picture.
  [[nodiscard]] StripScale scale() const;
  // The lowest PSNR-Y of each of `columns` runs of the `pairs` pairs in
  // turn; nothing for a run not measured yet.
  [[nodiscard]] std::vector<std::optional<float>> worstByColumn(
      int columns, FrameIndex pairs) const;
  // The pair of lowest PSNR-Y measured so far.
  [[nodiscard]] std::optional<FrameIndex> worst() const;
  // The pair before (-1) or after (+1) `from` among the worst hundredth of
  // those measured so far, round to the other end.
  [[nodiscard]] std::optional<FrameIndex> worstBeside(FrameIndex from,
                                                      int direction) const;

 private:
  void stop();
  // Waits while held; false once stopping.
  bool awaitTurn();
  void measure(const std::string& first, const std::string& second,
               FrameIndex offset);

  mutable std::mutex mutex_;
  std::vector<PairFigures> figures_;
  mutable StripScale scale_;
  mutable std::size_t scaledPairs_ = 0;  // what scale_ was found from
  bool yields_ = false;
  FrameIndex offset_ = 0;
  bool started_ = false;
  bool finished_ = false;
  bool stopping_ = false;
  bool held_ = false;
  std::condition_variable released_;
  std::thread thread_;
};

}  // namespace drs
