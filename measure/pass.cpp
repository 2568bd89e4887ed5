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

}  // namespace

MetricsPass::~MetricsPass() { stop(); }

void MetricsPass::stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void MetricsPass::hold(bool waiting) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    held_ = waiting;
  }
  released_.notify_all();
}

bool MetricsPass::awaitTurn() {
  std::unique_lock<std::mutex> lock(mutex_);
  released_.wait(lock, [this] { return !held_ || stopping_; });
  return !stopping_;
}

void MetricsPass::start(const std::string& first, const std::string& second,
                        FrameIndex offset) {
  stop();
  const std::lock_guard<std::mutex> lock(mutex_);
  figures_.clear();
  scaledPairs_ = 0;
  scale_ = {};
  offset_ = offset;
  started_ = true;
  finished_ = false;
  stopping_ = false;
  thread_ = std::thread(
      [this, first, second, offset] { measure(first, second, offset); });
}

void MetricsPass::measure(const std::string& first, const std::string& second,
                          FrameIndex offset) {
  // Below the loop and the videos' own decoders, with the decoders it
  // starts: playing never waits for the metrics.
  runOnIdleTimeOnly();
  ReaderOptions options;
  options.kind = ReaderKind::Ffmpeg;
  std::unique_ptr<Reader> reader1 = openReader(first, options);
  std::unique_ptr<Reader> reader2 = openReader(second, options);
  if (reader1 && reader2) {
    PairSource pairs(std::move(reader1), std::move(reader2), Pairing{offset},
                     kReadOnThePassThread);
    PairMeter meter;
    while (awaitTurn()) {
      const std::optional<FramePair> pair = pairs.next();
      if (!pair) break;
      const std::optional<PairMetrics> metrics = meter.measure(
          *pair->first.frame.decoded(), *pair->second.frame.decoded());
      if (!metrics) break;
      const std::lock_guard<std::mutex> lock(mutex_);
      figures_.push_back({kept(metrics->psnrY), kept(metrics->psnrU),
                          kept(metrics->psnrV), kept(metrics->psnrAll),
                          kept(metrics->ssimY)});
    }
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
}

bool MetricsPass::started() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return started_;
}

FrameIndex MetricsPass::offset() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return offset_;
}

FrameIndex MetricsPass::measured() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<FrameIndex>(figures_.size());
}

bool MetricsPass::finished() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

std::optional<PairFigures> MetricsPass::at(FrameIndex pair) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (pair < 0 || pair >= static_cast<FrameIndex>(figures_.size()))
    return std::nullopt;
  return figures_[static_cast<std::size_t>(pair)];
}

StripScale MetricsPass::scale() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (scaledPairs_ == figures_.size()) return scale_;
  std::vector<float> measured;
  measured.reserve(figures_.size());
  for (const PairFigures& pair : figures_) measured.push_back(pair.psnrY);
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
    const FrameIndex from = pairs * column / columns;
    const FrameIndex to = std::max(from + 1, pairs * (column + 1) / columns);
    std::optional<float>& lowest = worst[static_cast<std::size_t>(column)];
    for (FrameIndex pair = from; pair < std::min(to, known); ++pair) {
      const float figure = figures_[static_cast<std::size_t>(pair)].psnrY;
      if (!lowest || figure < *lowest) lowest = figure;
    }
  }
  return worst;
}

std::optional<FrameIndex> MetricsPass::worst() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (figures_.empty()) return std::nullopt;
  const auto lowest =
      std::min_element(figures_.begin(), figures_.end(),
                       [](const PairFigures& a, const PairFigures& b) {
                         return a.psnrY < b.psnrY;
                       });
  return static_cast<FrameIndex>(lowest - figures_.begin());
}

std::optional<FrameIndex> MetricsPass::worstBeside(FrameIndex from,
                                                   int direction) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (figures_.empty()) return std::nullopt;
  std::vector<float> sorted;
  sorted.reserve(figures_.size());
  for (const PairFigures& figures : figures_) sorted.push_back(figures.psnrY);
  const auto count = std::max<std::size_t>(
      1, static_cast<std::size_t>(static_cast<double>(sorted.size()) *
                                  kWorstShare));
  std::nth_element(sorted.begin(),
                   sorted.begin() + static_cast<std::ptrdiff_t>(count - 1),
                   sorted.end());
  const float bound = sorted[count - 1];
  const auto size = static_cast<FrameIndex>(figures_.size());
  // From outside what is measured, the first or the last of the worst.
  if (from < 0 || from >= size) from = direction > 0 ? -1 : size;
  for (FrameIndex step = 1; step <= size; ++step) {
    FrameIndex pair = (from + direction * step) % size;
    if (pair < 0) pair += size;
    if (figures_[static_cast<std::size_t>(pair)].psnrY <= bound) return pair;
  }
  return std::nullopt;
}

}  // namespace drs
