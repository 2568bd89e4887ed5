/*
 * Runs one job on a kept worker thread while the caller does its own, and returns once both have
 * ended. The two threads meet in a shared block under one mutex: run posts the job and wakes the
 * worker, serve runs it and reports back, and stop ends the loop and joins. There is room for one
 * job, so calls to run on the same object must not overlap.
 */
#include "frame/beside.h"

#include <condition_variable>
#include <exception>
#include <mutex>

namespace drs {

// Held on the heap, so the worker's pointer to it stays good when the owner is moved.
struct BesideThread::Shared {
  std::mutex mutex;
  std::condition_variable work;
  std::condition_variable done;
  const std::function<void()>* job = nullptr;  // while one is wanted
  bool finished = false;
  std::exception_ptr failure;
  bool quitting = false;

  void serve() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      work.wait(lock, [&] { return quitting || job != nullptr; });
      if (quitting) return;
      const std::function<void()>& wanted = *job;
      // The job runs unlocked; its reference stays valid because run waits for finished before
      // returning.
      lock.unlock();
      std::exception_ptr thrown;
      try {
        wanted();
      } catch (...) {
        thrown = std::current_exception();
      }
      lock.lock();
      job = nullptr;
      // Overwritten even with null, so an earlier job's exception is not thrown again.
      failure = thrown;
      finished = true;
      done.notify_one();
    }
  }
};

BesideThread::BesideThread() = default;

BesideThread::~BesideThread() { stop(); }

BesideThread::BesideThread(BesideThread&& other) noexcept
    : shared_(std::move(other.shared_)), worker_(std::move(other.worker_)) {}

BesideThread& BesideThread::operator=(BesideThread&& other) noexcept {
  if (this == &other) return *this;
  // Assigning over a thread still joinable would terminate the program.
  stop();
  shared_ = std::move(other.shared_);
  worker_ = std::move(other.worker_);
  return *this;
}

void BesideThread::stop() {
  if (shared_ == nullptr) return;
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->quitting = true;
  }
  shared_->work.notify_one();
  if (worker_.joinable()) worker_.join();
}

void BesideThread::run(const std::function<void()>& beside,
                       const std::function<void()>& here) {
  if (shared_ == nullptr) {
    // Started at the first job, so that a moved-from or unused one costs
    // no thread.
    shared_ = std::make_unique<Shared>();
    worker_ = std::thread([shared = shared_.get()] { shared->serve(); });
  }
  Shared& shared = *shared_;
  {
    const std::lock_guard<std::mutex> lock(shared.mutex);
    shared.job = &beside;
    shared.finished = false;
  }
  shared.work.notify_one();
  // Held back until the worker is done, as it may still be using the caller's function.
  std::exception_ptr thrown;
  try {
    here();
  } catch (...) {
    thrown = std::current_exception();
  }
  std::unique_lock<std::mutex> lock(shared.mutex);
  shared.done.wait(lock, [&] { return shared.finished; });
  if (shared.failure) std::rethrow_exception(shared.failure);
  if (thrown) std::rethrow_exception(thrown);
}

}  // namespace drs
