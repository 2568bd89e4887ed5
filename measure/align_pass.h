#pragma once
// An alignment run in the background while the player goes on: on a
// thread of its own below the loop's priority, as the metrics' pass runs.
// Each start is a new generation: what an older one finds is dropped, and
// its reading stops at the next frame.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "measure/align_run.h"

namespace drs {

class AlignPass {
 public:
  AlignPass() = default;
  ~AlignPass();
  AlignPass(const AlignPass&) = delete;
  AlignPass& operator=(const AlignPass&) = delete;
  AlignPass(AlignPass&&) = delete;
  AlignPass& operator=(AlignPass&&) = delete;

  // Starts aligning, the run under way cancelled; `request`'s own report
  // and cancellation are replaced by the pass's.
  void start(AlignRequest request);
  // The run under way dropped; nothing is found.
  void cancel();
  // Whether a run is under way whose result is not taken yet.
  [[nodiscard]] bool running() const;
  // The offset the run under way started from.
  [[nodiscard]] FrameIndex startedAt() const;
  [[nodiscard]] std::optional<Progress> progress() const;
  // The latest run's result, once, when it is done.
  std::optional<AlignResult> takeResult();

 private:
  void run(AlignRequest request, unsigned generation,
           const std::shared_ptr<std::atomic<bool>>& cancelled);

  mutable std::mutex mutex_;
  unsigned generation_ = 0;
  bool running_ = false;
  FrameIndex startedAt_ = 0;
  std::optional<Progress> progress_;
  std::optional<AlignResult> result_;
  std::shared_ptr<std::atomic<bool>> cancelled_;
  // Every run's thread, joined at the end: a cancelled one ends on its
  // own at its next frame, and the loop never waits for it.
  std::vector<std::thread> threads_;
};

}  // namespace drs
