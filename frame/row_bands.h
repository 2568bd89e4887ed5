#pragma once
// Rows of a picture in bands, one on each of a few threads of ours, kept
// from picture to picture: a thread started and joined for each band of
// each picture cost more than the band's own work at the sizes shown
// (and its stack's pages, faulted in each time). Threads of ours, rather
// than the vision library's, so that the thread sanitizer sees each
// hand-over.

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace drs {

class RowBands {
 public:
  explicit RowBands(int threads = 1);
  ~RowBands();
  RowBands(RowBands&&) noexcept;
  RowBands& operator=(RowBands&&) noexcept;
  RowBands(const RowBands&) = delete;
  RowBands& operator=(const RowBands&) = delete;

  // row(y) for each y from 0 to rows, in bands, the caller's thread
  // taking the first; back when every band is done.
  void run(int rows, const std::function<void(int)>& row);

 private:
  struct Shared;
  void start(int bands);
  void stop();

  int threads_;
  std::unique_ptr<Shared> shared_;
  std::vector<std::thread> workers_;
};

}  // namespace drs
