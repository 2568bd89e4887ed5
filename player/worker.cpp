/*
 * Runs an owner's jobs one after another on a single long-lived thread. Starting puts a job in a
 * one-place slot and wakes the thread; the serving loop takes it out, runs it unlocked and leaves
 * a result or an exception for the wait to collect. Slot and outcome are shared under one mutex,
 * while the pending flag has no lock, so one thread at a time may start and wait.
 */
#include "player/worker.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace drs {

struct Worker::Thread {
  std::mutex mutex;
  std::condition_variable changed;
  std::function<bool()> job;
  bool done = false;
  bool result = false;
  std::exception_ptr failure;
  bool quitting = false;
  // Last, so that it starts once the members it uses exist.
  std::thread thread{[this] { serve(); }};

  ~Thread() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      quitting = true;
    }
    changed.notify_all();
    thread.join();
  }
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  Thread(Thread&&) = delete;
  Thread& operator=(Thread&&) = delete;

  void serve() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      // A waiting job comes before quitting: one handed over just before destruction still runs,
      // and the loop ends only on an empty slot.
      changed.wait(lock, [this] { return quitting || job; });
      if (!job) return;
      std::function<bool()> running = std::move(job);
      // A moved-from function may still test as set, so the slot is emptied explicitly.
      job = nullptr;
      lock.unlock();
      bool value = false;
      std::exception_ptr thrown;
      try {
        value = running();
      } catch (...) {
        thrown = std::current_exception();
      }
      lock.lock();
      result = value;
      failure = thrown;
      done = true;
      changed.notify_all();
    }
  }
};

Worker::Worker() = default;
// The thread finishes a job under way before it ends.
Worker::~Worker() = default;

Worker::Worker(Worker&& other) noexcept
    : thread_(std::move(other.thread_)),
      pending_(std::exchange(other.pending_, false)) {}

Worker& Worker::operator=(Worker&& other) noexcept {
  thread_ = std::move(other.thread_);
  pending_ = std::exchange(other.pending_, false);
  return *this;
}

void Worker::start(std::function<bool()> job) {
  // An earlier job's uncollected exception comes out here, and the new job is then not handed
  // over.
  wait();
  if (!thread_) thread_ = std::make_unique<Thread>();
  {
    const std::lock_guard<std::mutex> lock(thread_->mutex);
    thread_->done = false;
    thread_->job = std::move(job);
  }
  thread_->changed.notify_all();
  pending_ = true;
}

bool Worker::wait() {
  if (!pending_) return false;
  pending_ = false;
  std::unique_lock<std::mutex> lock(thread_->mutex);
  thread_->changed.wait(lock, [this] { return thread_->done; });
  if (thread_->failure) {
    std::rethrow_exception(std::exchange(thread_->failure, nullptr));
  }
  return thread_->result;
}

}  // namespace drs
