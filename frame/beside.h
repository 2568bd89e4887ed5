#pragma once
// One thread of ours, kept from call to call, that runs a job beside the
// caller's own: a thread started and joined for each pair's second
// conversion cost more than the conversion itself under wine (0.8 ms to
// start, against 0.3 ms of work at 1080p). A thread of ours, rather than
// one of the vision library's workers, so that the thread sanitizer sees
// each hand-over.

#include <functional>
#include <memory>
#include <thread>

namespace drs {

class BesideThread {
 public:
  BesideThread();
  ~BesideThread();
  BesideThread(BesideThread&&) noexcept;
  BesideThread& operator=(BesideThread&&) noexcept;
  BesideThread(const BesideThread&) = delete;
  BesideThread& operator=(const BesideThread&) = delete;

  // `beside` on the kept thread and `here` on the caller's, at once; back
  // when both are done. An exception from either comes out here, the
  // kept thread's first.
  void run(const std::function<void()>& beside,
           const std::function<void()>& here);

 private:
  struct Shared;
  void stop();

  std::unique_ptr<Shared> shared_;
  std::thread worker_;
};

}  // namespace drs
