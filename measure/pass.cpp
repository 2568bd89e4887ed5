/*
 * Measures pairs one after another on a single background thread and answers queries about the
 * figures so far. start posts a job with a new generation number, work picks it up, and measure
 * reads, meters and keeps pairs until the source ends, a newer job replaces it or the object is
 * destroyed. Pairs are appended in order, so an entry's index in figures_ is its pair number. One
 * mutex guards the state shared between the thread and the callers.
 */
#include "measure/pass.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "measure/metrics.h"
#include "measure/pair_source.h"
#include "platform/platform.h"
#include "reel/reader.h"

namespace drs {
namespace {

// The pass's own thread reads the frames: it runs on idle time alone
// already, and the threads of a read ahead would take memory for nothing.
constexpr std::size_t kReadOnThePassThread = 0;

// The worst hundredth, and at least the worst pair.
constexpr double kWorstShare = 0.01;

// Infinite figures, of identical planes, stay infinite in a float: they
// sort and compare as the best.
float kept(double figure) {
  if (std::isinf(figure)) return std::numeric_limits<float>::infinity();
  return static_cast<float>(figure);
}

// A first's frame that the match gives no second has no figures: kept as
// the best, it is never the worst, nor pulls the strip's scale down.
constexpr float kBest = std::numeric_limits<float>::infinity();
constexpr PairFigures kUnmatched{kBest, kBest, kBest, kBest, 1.0F};

}  // namespace

MetricsPass::~MetricsPass() {
  {
    // Set under the mutex so that the thread cannot miss it between testing its condition and
    // going to sleep. The join then lasts until the thread next looks at stopping_, at the latest
    // before another pair.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Takes effect between pairs: one already under way is still finished and kept.
void MetricsPass::hold(bool waiting) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    held_ = waiting;
  }
  changed_.notify_all();
}

bool MetricsPass::awaitTurn(std::uint64_t generation) {
  Lock lock(mutex_);
  // A stop or a new job ends the wait even while held; otherwise the destructor would join a
  // thread that never wakes.
  changed_.wait(lock, [&] {
    return !held_ || stopping_ || job_.generation != generation;
  });
  return !stopping_ && job_.generation == generation;
}

void MetricsPass::start(const std::string& first, const std::string& second,
                        const Pairing& pairing) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The figures are dropped and the generation raised under one lock, so a pair of the old job
    // can no longer be added to the new list. The cached scale goes as well: a new run reaching
    // the same number of pairs would otherwise get the old run's scale.
    figures_.clear();
    scaledPairs_ = 0;
    scale_ = {};
    job_ = {job_.generation + 1, first, second, pairing};
    started_ = true;
    finished_ = false;
    // One thread for the whole run, told of each new job: the loop never
    // waits for a pair under way to end.
    if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
  }
  changed_.notify_all();
}

void MetricsPass::work() {
  // Below the loop and the videos' own decoders, with the decoders it
  // starts: playing never waits for the metrics.
  runOnIdleTimeOnly();
  Lock lock(mutex_);
  while (true) {
    // Of several jobs started while one is being measured, the last alone is taken: if 4 and 5
    // arrive during 3, taken_ goes from 3 to 5.
    changed_.wait(lock,
                  [this] { return stopping_ || job_.generation != taken_; });
    if (stopping_) return;
    // Copied, as start may replace job_ while measure works without the lock. The lock must be let
    // go first, since awaitTurn and keep take the same non-recursive mutex.
    const Job job = job_;
    taken_ = job.generation;
    lock.unlock();
    measure(job);
    lock.lock();
  }
}

bool MetricsPass::keep(std::uint64_t generation,
                       const MeasuredFigures& measured) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Checked again here because start may have been called while this pair was being measured;
  // false tells measure to give up the job.
  if (job_.generation != generation) return false;
  figures_.push_back(measured);
  return true;
}

void MetricsPass::measure(const Job& job) {
  ReaderOptions options;
  options.kind = ReaderKind::Ffmpeg;
  std::unique_ptr<Reader> reader1 = openReader(job.first, options);
  std::unique_ptr<Reader> reader2 = openReader(job.second, options);
  if (reader1 && reader2) {
    PairSource pairs(std::move(reader1), std::move(reader2), job.pairing,
                     kReadOnThePassThread);
    PairMeter meter;
    while (awaitTurn(job.generation)) {
      const std::optional<FramePair> pair = pairs.next();
      if (!pair) break;
      MeasuredFigures measured{pair->first.index, pair->second.index,
                               kUnmatched};
      if (pair->matched()) {
        const std::optional<PairMetrics> metrics = meter.measure(
            *pair->first.frame.decoded(), *pair->second.frame.decoded());
        if (!metrics) break;
        measured.figures = {kept(metrics->psnrY), kept(metrics->psnrU),
                            kept(metrics->psnrV), kept(metrics->psnrAll),
                            kept(metrics->ssimY)};
      }
      if (!keep(job.generation, measured)) return;
    }
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  // Reached too when a file does not open or a pair cannot be measured, so finished_ means that no
  // more figures will come. A job that has been replaced must not set it for its successor.
  if (job_.generation == job.generation) finished_ = true;
}

bool MetricsPass::started() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return started_;
}

bool MetricsPass::pairsBy(const Pairing& pairing) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return started_ && samePairing(job_.pairing, pairing);
}

FrameIndex MetricsPass::measured() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<FrameIndex>(figures_.size());
}

bool MetricsPass::finished() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

std::optional<MeasuredFigures> MetricsPass::pair(FrameIndex pair) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (pair < 0 || pair >= static_cast<FrameIndex>(figures_.size()))
    return std::nullopt;
  return figures_[static_cast<std::size_t>(pair)];
}

std::optional<PairFigures> MetricsPass::at(FrameIndex first,
                                           FrameIndex second) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (figures_.empty() || second == kIndexUnknown) return std::nullopt;
  // The first's frames follow one another from the first pair's.
  const FrameIndex pair = first - figures_.front().first;
  if (pair < 0 || pair >= static_cast<FrameIndex>(figures_.size()))
    return std::nullopt;
  const MeasuredFigures& measured = figures_[static_cast<std::size_t>(pair)];
  // The entry must hold this very second frame too, or a caller pairing otherwise would be given
  // the figures of another pair.
  if (measured.first != first || measured.second != second) return std::nullopt;
  return measured.figures;
}

StripScale MetricsPass::scale() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The count alone shows whether the cache is current, since figures_ only grows within a job and
  // start resets both.
  if (scaledPairs_ == figures_.size()) return scale_;
  std::vector<float> measured;
  measured.reserve(figures_.size());
  for (const MeasuredFigures& pair : figures_)
    measured.push_back(pair.figures.psnrY);
  scale_ = stripScale(measured);
  scaledPairs_ = figures_.size();
  return scale_;
}

void MetricsPass::yieldToPlayback(bool yields) {
  const std::lock_guard<std::mutex> lock(mutex_);
  yields_ = yields;
}

bool MetricsPass::yieldsToPlayback() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return yields_;
}

std::vector<std::optional<float>> MetricsPass::worstByColumn(
    int columns, FrameIndex pairs) const {
  std::vector<std::optional<float>> worst(
      static_cast<std::size_t>(std::max(0, columns)));
  if (columns <= 0 || pairs <= 0) return worst;
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto known = static_cast<FrameIndex>(figures_.size());
  for (int column = 0; column < columns; ++column) {
    // Ten pairs in four columns give the runs 0-1, 2-4, 5-6 and 7-9.
    const FrameIndex from = pairs * column / columns;
    // Each run holds at least one pair, even with more columns than pairs: of three pairs in six
    // columns, columns 0 and 1 both show pair 0.
    const FrameIndex to = std::max(from + 1, pairs * (column + 1) / columns);
    std::optional<float>& lowest = worst[static_cast<std::size_t>(column)];
    // Stops at what is measured: a run partly done gives its lowest so far, one not begun stays
    // empty.
    for (FrameIndex pair = from; pair < std::min(to, known); ++pair) {
      const float figure =
          figures_[static_cast<std::size_t>(pair)].figures.psnrY;
      if (!lowest || figure < *lowest) lowest = figure;
    }
  }
  return worst;
}

std::optional<FrameIndex> MetricsPass::worst() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (figures_.empty()) return std::nullopt;
  // Among equal figures the earliest pair is given.
  const auto lowest =
      std::min_element(figures_.begin(), figures_.end(),
                       [](const MeasuredFigures& a, const MeasuredFigures& b) {
                         return a.figures.psnrY < b.figures.psnrY;
                       });
  return static_cast<FrameIndex>(lowest - figures_.begin());
}

std::optional<FrameIndex> MetricsPass::worstBeside(FrameIndex from,
                                                   int direction) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (figures_.empty()) return std::nullopt;
  std::vector<float> sorted;
  sorted.reserve(figures_.size());
  for (const MeasuredFigures& measured : figures_)
    sorted.push_back(measured.figures.psnrY);
  // Rounded down, but at least one: 250 pairs give 2, and 40 pairs give 1.
  const auto count = std::max<std::size_t>(
      1, static_cast<std::size_t>(static_cast<double>(sorted.size()) *
                                  kWorstShare));
  // Puts the count-th lowest figure at its sorted place without sorting the rest. It reorders what
  // it works on, hence the copy: figures_ must stay in pair order.
  std::nth_element(sorted.begin(),
                   sorted.begin() + static_cast<std::ptrdiff_t>(count - 1),
                   sorted.end());
  const float bound = sorted[count - 1];
  const auto size = static_cast<FrameIndex>(figures_.size());
  // From outside what is measured, the first or the last of the worst.
  if (from < 0 || from >= size) from = direction > 0 ? -1 : size;
  // Going up from -1 the first step lands on pair 0, going down from size on the last pair. The
  // final step comes back to a `from` inside the range, which is returned if no other pair
  // qualifies.
  for (FrameIndex step = 1; step <= size; ++step) {
    // The remainder keeps the sign of the dividend: from 2, four steps down among 10 pairs give
    // -2, which becomes 8.
    FrameIndex pair = (from + direction * step) % size;
    if (pair < 0) pair += size;
    // Ties with the bound count too, so more than a hundredth of the pairs may be visited.
    if (figures_[static_cast<std::size_t>(pair)].figures.psnrY <= bound)
      return pair;
  }
  return std::nullopt;
}

}  // namespace drs
