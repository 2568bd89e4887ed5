#pragma once
// The batch's rows as text: CSV, or JSON where the file's name ends in
// ".json", each pair's frames, times and figures in the same words.

#include <optional>
#include <string>

#include "frame/frame_index.h"
#include "measure/metrics.h"

namespace drs {

enum class RowFormat { Csv, Json };

// JSON for a name ending in ".json", else CSV (standard output too).
RowFormat rowFormatFor(const std::string& output);

// One pair as written: a first's frame that the match gives no second has
// no second's frame, time or figures.
struct PairRow {
  FrameIndex first = 0;
  double firstMs = 0.0;
  FrameIndex second = kIndexUnknown;
  double secondMs = 0.0;
  std::optional<PairMetrics> metrics;
  std::string note;
};

// The means over the pairs, as FFmpeg's filters give their averages.
struct MeanFigures {
  double psnrY = 0.0;
  double psnrU = 0.0;
  double psnrV = 0.0;
  double psnrAll = 0.0;
  double ssimY = 0.0;
};

// Writes the rows in turn; `noted` (pairing matched) adds the note of
// each pair after its figures.
class RowWriter {
 public:
  RowWriter(RowFormat format, bool noted) : format_(format), noted_(noted) {}

  [[nodiscard]] std::string header() const;
  std::string row(const PairRow& pair);
  [[nodiscard]] std::string closing(const MeanFigures& means) const;

 private:
  RowFormat format_;
  bool noted_;
  bool anyRow_ = false;
};

// The CSV file's first row but the note's column.
extern const char kMetricsHeader[];

}  // namespace drs
