#pragma once
// A thread of the owner's that runs one job at a time and stays for the
// whole run. The videos are read on threads like this rather than on one
// started for each frame: on a thread new to it, a read took half as long
// again, so every frame of a video goes to the same thread.

#include <functional>
#include <memory>

namespace drs {

class Worker {
 public:
  Worker();
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  Worker(Worker&& other) noexcept;
  Worker& operator=(Worker&& other) noexcept;

  // Hands over a job, once the one before has ended. The thread itself
  // starts with the first job, so a worker that is never used costs none.
  void start(std::function<bool()> job);
  // Waits for the job under way and gives its result, or throws what it
  // threw; false when no job was started.
  bool wait();
  // From start until wait.
  [[nodiscard]] bool busy() const { return pending_; }

 private:
  struct Thread;
  std::unique_ptr<Thread> thread_;
  bool pending_ = false;
};

}  // namespace drs
