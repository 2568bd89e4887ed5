/*
 * Splits a picture's rows into bands and runs them side by side, the caller working on band 0 and
 * worker n on band n. run() publishes the picture under the mutex, wakes the workers, does its own
 * band and waits until the unfinished count is zero. Workers are started when a picture first
 * needs them and sleep between pictures until stop() sets quitting and joins them.
 */
#include "frame/row_bands.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace drs {
namespace {

// The fewest rows worth a thread of their own.
constexpr int kRowsPerBand = 16;

}  // namespace

struct RowBands::Shared {
  std::mutex mutex;
  std::condition_variable work;
  std::condition_variable done;
  // Each picture's bands carry a new number, so that a worker takes each
  // band once.
  unsigned long long picture = 0;
  int rows = 0;
  int bands = 0;
  int unfinished = 0;
  const std::function<void(int)>* row = nullptr;
  bool quitting = false;

  void runBand(int band) const {
    // Neighbouring bands share the same rounded bound, so no row is skipped or done twice: 50 rows
    // in 3 bands split as 0-16, 16-33 and 33-50, ends excluded.
    const int end = rows * (band + 1) / bands;
    for (int y = rows * band / bands; y < end; ++y) (*row)(y);
  }
};

RowBands::RowBands(int threads)
    : threads_(std::max(threads, 1)), shared_(std::make_unique<Shared>()) {}

RowBands::~RowBands() { stop(); }

RowBands::RowBands(RowBands&& other) noexcept
    : threads_(other.threads_),
      shared_(std::move(other.shared_)),
      workers_(std::move(other.workers_)) {}

RowBands& RowBands::operator=(RowBands&& other) noexcept {
  if (this == &other) return *this;
  // Joined first, as destroying a thread that is still joinable ends the program.
  stop();
  threads_ = other.threads_;
  shared_ = std::move(other.shared_);
  workers_ = std::move(other.workers_);
  return *this;
}

void RowBands::stop() {
  if (shared_ == nullptr) return;
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->quitting = true;
  }
  shared_->work.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void RowBands::start(int bands) {
  // The heap address stays the same when the RowBands is moved, so running workers may keep it.
  Shared* shared = shared_.get();
  // The pictures before this one are not the new worker's: it waits for
  // the next, even where it starts only after that has been handed out.
  const unsigned long long before = shared->picture;
  for (auto band = static_cast<int>(workers_.size()) + 1; band < bands;
       ++band) {
    workers_.emplace_back([shared, band, before] {
      std::unique_lock<std::mutex> lock(shared->mutex);
      unsigned long long seen = before;
      for (;;) {
        shared->work.wait(
            lock, [&] { return shared->quitting || shared->picture != seen; });
        if (shared->quitting) return;
        seen = shared->picture;
        // A picture of fewer bands leaves this worker idle: it was not counted in unfinished, so
        // it must not lower it.
        if (band >= shared->bands) continue;
        lock.unlock();
        shared->runBand(band);
        lock.lock();
        if (--shared->unfinished == 0) shared->done.notify_one();
      }
    });
  }
}

void RowBands::run(int rows, const std::function<void(int)>& row) {
  if (shared_ == nullptr) shared_ = std::make_unique<Shared>();
  // With 4 threads, 100 rows make 4 bands and 40 rows make 2; fewer than 32 stay on the caller's
  // thread.
  const int bands = std::clamp(rows / kRowsPerBand, 1, threads_);
  if (bands == 1) {
    for (int y = 0; y < rows; ++y) row(y);
    return;
  }
  if (static_cast<int>(workers_.size()) + 1 < bands) start(bands);
  Shared& shared = *shared_;
  {
    const std::lock_guard<std::mutex> lock(shared.mutex);
    shared.rows = rows;
    shared.bands = bands;
    shared.unfinished = bands - 1;
    shared.row = &row;
    ++shared.picture;
  }
  shared.work.notify_all();
  shared.runBand(0);
  std::unique_lock<std::mutex> lock(shared.mutex);
  shared.done.wait(lock, [&] { return shared.unfinished == 0; });
}

}  // namespace drs
