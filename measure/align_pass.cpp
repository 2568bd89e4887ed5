#include "measure/align_pass.h"

#include <utility>

#include "platform/platform.h"

namespace drs {

AlignPass::~AlignPass() {
  cancel();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void AlignPass::start(AlignRequest request) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (cancelled_) cancelled_->store(true);
  cancelled_ = std::make_shared<std::atomic<bool>>(false);
  const unsigned generation = ++generation_;
  running_ = true;
  startedAt_ = request.offset;
  progress_ = Progress{kAligningTask, 0.0};
  result_.reset();
  threads_.emplace_back([this, request = std::move(request), generation,
                         cancelled = cancelled_]() mutable {
    run(std::move(request), generation, cancelled);
  });
}

void AlignPass::run(AlignRequest request, unsigned generation,
                    const std::shared_ptr<std::atomic<bool>>& cancelled) {
  // Below the loop, with the decoders it starts, beside the videos' own
  // threads: the picture and the keys come first, but a viewer who asked
  // for the offset gets it within seconds while playing too, where idle
  // time alone would leave it none while both videos decode.
  giveWayToTheLoop();
  request.cancelled = cancelled.get();
  request.report = [this, generation](const Progress& progress) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (generation == generation_) progress_ = progress;
  };
  AlignResult result = alignVideos(request);
  const std::lock_guard<std::mutex> lock(mutex_);
  if (generation != generation_ || cancelled->load()) return;
  result_ = result;
  progress_.reset();
}

void AlignPass::cancel() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (cancelled_) cancelled_->store(true);
  ++generation_;
  running_ = false;
  progress_.reset();
  result_.reset();
}

bool AlignPass::running() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

FrameIndex AlignPass::startedAt() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return startedAt_;
}

std::optional<Progress> AlignPass::progress() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

std::optional<AlignResult> AlignPass::takeResult() {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::optional<AlignResult> result = result_;
  result_.reset();
  if (result) running_ = false;
  return result;
}

}  // namespace drs
