#pragma once
// The metrics of every pair, measured from the first pair on by a thread
// below the loop's priority, with readers of its own beside the videos'
// stores: it never delays the picture, a key or the frames to play.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frame/frame_index.h"
#include "measure/pairing.h"
#include "present/strip.h"

namespace drs {

// A pair's figures, kept for the whole run: 20 bytes a pair, 36 with
// the numbers of its frames.
struct PairFigures {
  float psnrY = 0.0F;
  float psnrU = 0.0F;
  float psnrV = 0.0F;
  float psnrAll = 0.0F;
  float ssimY = 0.0F;
};

// A pair measured, known by both its frames: a figure is only ever shown
// for the very frames it was measured on.
struct MeasuredFigures {
  FrameIndex first = 0;
  FrameIndex second = 0;  // kIndexUnknown where the match gives none
  PairFigures figures;
};

class MetricsPass {
 public:
  MetricsPass() = default;
  ~MetricsPass();
  MetricsPass(const MetricsPass&) = delete;
  MetricsPass& operator=(const MetricsPass&) = delete;
  MetricsPass(MetricsPass&&) = delete;
  MetricsPass& operator=(MetricsPass&&) = delete;

  // Measures the pairs of the two files as `pairing` pairs them, from the
  // first pair; what was measured with another pairing is dropped, and
  // so is the pair under way, without a wait for it.
  void start(const std::string& first, const std::string& second,
             const Pairing& pairing);
  // Whether the pass is to wait while playback goes (see paceMeasuring):
  // told once, at the start.
  void yieldToPlayback(bool yields);
  [[nodiscard]] bool yieldsToPlayback() const;
  [[nodiscard]] bool started() const;
  // Whether the pass is to wait for now: told by the loop as playback
  // goes and stops.
  void hold(bool waiting);
  // Whether the pass measures the pairs as `pairing` pairs them.
  [[nodiscard]] bool pairsBy(const Pairing& pairing) const;
  // How many pairs are measured, from pair 0; and whether that is all.
  [[nodiscard]] FrameIndex measured() const;
  [[nodiscard]] bool finished() const;
  // The figures of the first's frame `first` with the second's `second`;
  // nothing where that pair is not measured (yet).
  [[nodiscard]] std::optional<PairFigures> at(FrameIndex first,
                                              FrameIndex second) const;
  // Pair `pair` (from 0) as measured; nothing where not measured yet.
  [[nodiscard]] std::optional<MeasuredFigures> pair(FrameIndex pair) const;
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
  // What the pass is asked to measure; a new one takes the next number.
  struct Job {
    std::uint64_t generation = 0;
    std::string first;
    std::string second;
    Pairing pairing;
  };
  using Lock = std::unique_lock<std::mutex>;

  void work();
  // Waits while held; false once stopping or another job is asked for.
  bool awaitTurn(std::uint64_t generation);
  void measure(const Job& job);
  // Keeps a pair's figures where they are of the job asked for now.
  bool keep(std::uint64_t generation, const MeasuredFigures& measured);

  mutable std::mutex mutex_;
  std::vector<MeasuredFigures> figures_;
  mutable StripScale scale_;
  mutable std::size_t scaledPairs_ = 0;  // what scale_ was found from
  bool yields_ = false;
  Job job_;
  std::uint64_t taken_ = 0;  // the job the thread measures
  bool started_ = false;
  bool finished_ = false;
  bool stopping_ = false;
  bool held_ = false;
  std::condition_variable changed_;
  std::thread thread_;
};

}  // namespace drs
