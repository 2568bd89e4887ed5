#include "measure/batch.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

#include "measure/metrics.h"
#include "measure/pair_source.h"
#include "platform/platform.h"
#include "platform/progress.h"
#include "present/number.h"
#include "reel/reader.h"

namespace drs {

Pairing pairingOf(const BatchRequest& request) {
  return {request.pairBy, request.offset, request.matches};
}

namespace {

constexpr char kStandardOutput[] = "-";
constexpr char kPartialSuffix[] = ".partial-";
constexpr char kNoFramesMessage[] = "no frames to compare.\n";
// A video not opened, as a list's failed pair tells it, FFmpeg's words after.
constexpr char kNotOpenedWhy[] = "can't open video: ";
// Frames each video decodes ahead of the meter: enough to keep both
// decoders busy while a pair is measured.
constexpr std::size_t kFramesAhead = 8;
// The word of the batch run's long wait.
constexpr char kMeasuringTask[] = "Measuring";

// Pairs measured at once, beside both decoders.
constexpr std::size_t kMeasuredAtOnce = 3;

// The means over the pairs, as FFmpeg's filters give their averages:
// PSNR of the mean squared error, and the mean SSIM.
struct Means {
  std::array<double, 3> mse{};
  double mseAll = 0.0;
  double ssim = 0.0;
  double peak = 0.0;
  long long pairs = 0;
  double worstPsnr = std::numeric_limits<double>::infinity();
  FrameIndex worstFirst = -1;
  FrameIndex worstSecond = -1;

  void add(const PairMetrics& metrics, FrameIndex first, FrameIndex second) {
    for (std::size_t plane = 0; plane < mse.size(); ++plane)
      mse[plane] += metrics.mse[plane];
    mseAll += metrics.mseAll;
    ssim += metrics.ssimY;
    peak = metrics.peak;
    if (pairs == 0 || metrics.psnrY < worstPsnr) {
      worstPsnr = metrics.psnrY;
      worstFirst = first;
      worstSecond = second;
    }
    ++pairs;
  }
  [[nodiscard]] double psnr(double sum) const {
    return psnrOf(sum / static_cast<double>(pairs), peak);
  }
};

MeanFigures meanFigures(const Means& means) {
  return {means.psnr(means.mse[0]), means.psnr(means.mse[1]),
          means.psnr(means.mse[2]), means.psnr(means.mseAll),
          means.ssim / static_cast<double>(means.pairs)};
}

void tellMeans(const Means& means, std::ostream& console) {
  console << "pairs measured: " << means.pairs << "\n"
          << "PSNR (of the mean squared error), dB: Y "
          << formatNumber("%.2f", means.psnr(means.mse[0])) << "  U "
          << formatNumber("%.2f", means.psnr(means.mse[1])) << "  V "
          << formatNumber("%.2f", means.psnr(means.mse[2])) << "  all "
          << formatNumber("%.2f", means.psnr(means.mseAll)) << "\n"
          << "SSIM of Y, mean: "
          << formatNumber("%.6f", means.ssim / static_cast<double>(means.pairs))
          << "\n"
          << "worst pair: frame " << means.worstFirst
          << " of the first and frame " << means.worstSecond
          << " of the second, PSNR-Y " << formatDecibels(means.worstPsnr)
          << " dB\n"
          << std::flush;
}

// A bar across the terminal, where the pairs to come are known.
void showProgress(long long done, double expected) {
  if (!(expected > 0.0)) return;
  const double share = static_cast<double>(done) / expected;
  std::cerr << progressBar({kMeasuringTask, share}) << std::flush;
}

// Each video's decoder may take every core, up to the most that pay: two
// videos seldom cost the same to decode (the camera-like 1080p pair's
// first takes 2.6 times its second's time), and with half the cores each
// the dearer held both back while the other's threads waited; the system
// now gives the idle cores to whichever has work. Beyond 8 frame threads
// a 1080p decoder gains nothing here (0.65 s at 15 against 0.63 s at 7),
// and each thread holds two frames more.
constexpr int kMostDecoderThreads = 8;

int batchDecoderThreads() {
  return std::min(coresAllowed(), kMostDecoderThreads);
}

// By FFmpeg's libraries alone: the metrics are taken of the decoder's own
// planes, which the capture does not give.
// A video that does not open says why on standard error.
// Each line told is added to `told` as well.
std::unique_ptr<Reader> openForBatch(const std::string& path, int videoNumber,
                                     std::string& told) {
  ReaderOptions options;
  options.kind = ReaderKind::Ffmpeg;
  options.decoderThreads = batchDecoderThreads();
  std::string why;
  std::unique_ptr<Reader> reader = openReader(path, options, &why);
  if (!reader) {
    const std::string line = notOpenedLine(videoNumber, path, why);
    std::cerr << line << std::flush;
    told += line;
  }
  return reader;
}

// A name no other run picks: two runs that write one file at once (a
// task run again while the first is still ending) each keep their own.
std::string runsOwnSuffix() {
  std::random_device random;
  const std::uint64_t number =
      (static_cast<std::uint64_t>(random()) << 32U) ^ random();
  constexpr int kHexDigits = 16;  // the 64 bits in full
  std::ostringstream suffix;
  suffix << kPartialSuffix << std::hex << std::setfill('0')
         << std::setw(kHexDigits) << number;
  return suffix.str();
}

// Where the rows go, written whole or not at all: into a file beside the
// one named, which takes its name once it is complete.
class RowSink {
 public:
  explicit RowSink(std::string path) : path_(std::move(path)) {
    if (path_ == kStandardOutput) return;
    partial_ = path_ + runsOwnSuffix();
    file_.open(partial_, std::ios::binary | std::ios::trunc);
  }
  ~RowSink() {
    if (!finished_ && !partial_.empty()) {
      file_.close();
      std::error_code ignored;
      std::filesystem::remove(partial_, ignored);
    }
  }
  RowSink(const RowSink&) = delete;
  RowSink& operator=(const RowSink&) = delete;
  RowSink(RowSink&&) = delete;
  RowSink& operator=(RowSink&&) = delete;

  [[nodiscard]] bool toStandardOutput() const { return partial_.empty(); }
  [[nodiscard]] bool good() const {
    return toStandardOutput() ? static_cast<bool>(std::cout)
                              : static_cast<bool>(file_);
  }
  void line(const std::string& text) {
    std::ostream& out = toStandardOutput() ? std::cout : file_;
    out << text << '\n';
  }
  // False, with the reason, where the file is not whole in its place.
  bool finish(std::string& reason) {
    if (toStandardOutput()) {
      std::cout.flush();
      return static_cast<bool>(std::cout);
    }
    file_.close();
    if (!file_) {
      reason = "the file could not be written";
      return false;
    }
    std::error_code error;
    std::filesystem::rename(partial_, path_, error);
    if (error) {
      reason = error.message();
      return false;
    }
    finished_ = true;
    return true;
  }

 private:
  std::string path_;
  std::string partial_;
  std::ofstream file_;
  bool finished_ = false;
};

// A pair measured on a thread of its own; one the match gives no second
// is written without figures.
struct MeasuredRow {
  PairRow row;
  bool matched = true;
};

MeasuredRow measured(const FramePair& pair, const Pairing& pairing) {
  MeasuredRow done{
      {pair.first.index, pair.first.timeMs, pair.second.index,
       pair.second.timeMs, std::nullopt, pairNote(pairing, pair.first.index)},
      pair.matched()};
  if (done.matched) {
    PairMeter meter;
    done.row.metrics = meter.measure(*pair.first.frame.decoded(),
                                     *pair.second.frame.decoded());
  }
  return done;
}

// Pairs measured side by side, each on a thread of its own, and their
// rows written in the pairs' order, with a bar of progress where standard
// error is a terminal.
class RowsInOrder {
 public:
  RowsInOrder(RowSink& sink, RowWriter& writer, Pairing pairing,
              double expected)
      : sink_(sink),
        writer_(writer),
        pairing_(std::move(pairing)),
        expected_(expected),
        progress_(standardErrorIsTerminal()) {}

  // False once a pair has given no metrics: no row after it is written.
  bool add(FramePair pair) {
    measuring_.push_back(std::async(
        std::launch::async, [pair = std::move(pair), pairing = pairing_] {
          return measured(pair, pairing);
        }));
    if (measuring_.size() >= kMeasuredAtOnce) writeOldest();
    return !broken_;
  }
  // The means over the rows written, once every pair measured is.
  Means finish() {
    while (!measuring_.empty()) writeOldest();
    if (progress_) std::cerr << '\n';
    return means_;
  }

 private:
  void writeOldest() {
    MeasuredRow done = measuring_.front().get();
    measuring_.pop_front();
    if (broken_ || (done.matched && !done.row.metrics)) {
      broken_ = true;
      return;
    }
    sink_.line(writer_.row(done.row));
    ++rows_;
    if (done.row.metrics)
      means_.add(*done.row.metrics, done.row.first, done.row.second);
    if (progress_) showProgress(rows_, expected_);
  }

  RowSink& sink_;
  RowWriter& writer_;
  Pairing pairing_;
  double expected_;
  bool progress_;
  std::deque<std::future<MeasuredRow>> measuring_;
  Means means_;
  long long rows_ = 0;
  bool broken_ = false;
};

// Both videos, each decoded ahead on a thread of its own; nothing where
// either does not open (each says why, on standard error and in `told`).
std::unique_ptr<PairSource> openPairs(const BatchRequest& request,
                                      std::string& told) {
  std::unique_ptr<Reader> first = openForBatch(request.first, 1, told);
  std::unique_ptr<Reader> second = openForBatch(request.second, 2, told);
  if (!first || !second) return nullptr;
  return std::make_unique<PairSource>(std::move(first), std::move(second),
                                      pairingOf(request), kFramesAhead);
}

// The header and a row per pair; the means over them.
Means writeRows(PairSource& pairs, RowWriter& writer, RowSink& sink) {
  sink.line(writer.header());
  RowsInOrder rows(sink, writer, pairs.pairing(), pairs.expectedPairs());
  while (std::optional<FramePair> pair = pairs.next()) {
    if (!rows.add(std::move(*pair))) break;
  }
  return rows.finish();
}

// Lines told as one, with no end: "why; why".
std::string oneLine(const std::string& told) {
  std::string kept;
  std::istringstream lines(told);
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty()) continue;
    if (!kept.empty()) kept += "; ";
    kept += line;
  }
  return kept;
}

BatchOutcome refused(std::ostream& told, const std::string& why) {
  told << why << std::flush;
  return {false, oneLine(why)};
}

}  // namespace

BatchOutcome measureBatch(const BatchRequest& request, std::ostream& console) {
  RowSink sink(request.output);
  std::ostream& told = sink.toStandardOutput() ? std::cerr : console;
  if (!sink.good())
    return refused(told, "can't write " + request.output + ".\n");
  std::string notOpened;
  const std::unique_ptr<PairSource> pairs = openPairs(request, notOpened);
  if (!pairs) {
    BatchOutcome outcome = refused(told, kCannotOpenMessage);
    outcome.why = kNotOpenedWhy + oneLine(notOpened);
    return outcome;
  }
  RowWriter writer(rowFormatFor(request.output),
                   request.pairBy == PairBy::Matched);
  const Means means = writeRows(*pairs, writer, sink);
  if (means.pairs == 0) return refused(told, kNoFramesMessage);
  sink.line(writer.closing(meanFigures(means)));
  std::string reason;
  if (!sink.finish(reason)) {
    return refused(told,
                   "can't write " + request.output + ": " + reason + ".\n");
  }
  tellMeans(means, told);
  return {true, ""};
}

}  // namespace drs
