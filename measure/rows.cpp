/*
 * Turns measured pairs into CSV or JSON text, piece by piece. rowFormatFor chooses the format from
 * the output's name; a RowWriter then gives the header, a row for each pair and the closing, which
 * form a whole document only in that order. Both formats take their numbers from the same helpers,
 * so the digits agree. The one thing a writer remembers between rows is whether a JSON row has
 * gone before.
 */
#include "measure/rows.h"

#include <cmath>

#include "present/number.h"

namespace drs {

// The names stand in the order in which csvRow writes its fields; a change to one needs the same
// in the other.
const char kMetricsHeader[] =
    "first_frame,first_time_s,second_frame,second_time_s,psnr_y,psnr_u,"
    "psnr_v,psnr_all,ssim_y";

namespace {

constexpr char kJsonEnding[] = ".json";
constexpr char kNoteColumn[] = ",note";
constexpr double kMsPerSecond = 1000.0;
// What JSON writes for a second, its time and figures where the match
// gives the first's frame none.
constexpr char kJsonNoNumber[] = "null";

std::string seconds(double ms) {
  return formatNumber("%.3f", ms / kMsPerSecond);
}

std::string decibels(double value) {
  return formatDecibels(value, kKeptDecimals);
}

std::string similarity(double value) { return formatNumber("%.6f", value); }

// A CSV field as it stands, or quoted where it holds a comma or a quote.
std::string csvField(const std::string& text) {
  // A line break calls for quotes as well, or it would end the row. Quotes inside are doubled: a
  // "b" becomes "a ""b""".
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char letter : text) {
    if (letter == '"') quoted += '"';
    quoted += letter;
  }
  return quoted + "\"";
}

std::string jsonString(const std::string& text) {
  constexpr unsigned char kFirstPrintable = 0x20;
  std::string quoted = "\"";
  for (const char letter : text) {
    if (letter == '"' || letter == '\\') quoted += '\\';
    if (static_cast<unsigned char>(letter) < kFirstPrintable) {
      quoted += formatNumber("\\u%04x", static_cast<unsigned char>(letter));
      continue;
    }
    quoted += letter;
  }
  return quoted + "\"";
}

// The CSV's words for a figure, as a JSON value: JSON has no number for
// the infinite PSNR of identical planes, which goes as the string "inf".
std::string jsonFigure(const std::string& written, double value) {
  // Decided by the value, not by its text: NaN becomes null, infinity a quoted string, and the
  // rest stays a bare number.
  if (std::isnan(value)) return kJsonNoNumber;
  return std::isinf(value) ? jsonString(written) : written;
}

std::string csvRow(const PairRow& pair, bool noted) {
  std::string row = std::to_string(pair.first) + "," + seconds(pair.firstMs);
  if (pair.metrics) {
    const PairMetrics& metrics = *pair.metrics;
    row += "," + std::to_string(pair.second) + "," + seconds(pair.secondMs) +
           "," + decibels(metrics.psnrY) + "," + decibels(metrics.psnrU) + "," +
           decibels(metrics.psnrV) + "," + decibels(metrics.psnrAll) + "," +
           similarity(metrics.ssimY);
  } else {
    // Seven empty fields, for the second's frame and time and the five figures, keep the note in
    // the tenth column.
    row += ",,,,,,,";
  }
  if (noted) row += "," + csvField(pair.note);
  return row;
}

// The five figures as JSON members, in the CSV's order and words.
std::string jsonFigures(double psnrY, double psnrU, double psnrV,
                        double psnrAll, double ssimY) {
  return "\"psnr_y\":" + jsonFigure(decibels(psnrY), psnrY) +
         ",\"psnr_u\":" + jsonFigure(decibels(psnrU), psnrU) +
         ",\"psnr_v\":" + jsonFigure(decibels(psnrV), psnrV) +
         ",\"psnr_all\":" + jsonFigure(decibels(psnrAll), psnrAll) +
         ",\"ssim_y\":" + jsonFigure(similarity(ssimY), ssimY);
}

std::string jsonRow(const PairRow& pair, bool noted) {
  std::string row = "{\"first_frame\":" + std::to_string(pair.first) +
                    ",\"first_time_s\":" + seconds(pair.firstMs);
  if (pair.metrics) {
    const PairMetrics& metrics = *pair.metrics;
    row += ",\"second_frame\":" + std::to_string(pair.second) +
           ",\"second_time_s\":" + seconds(pair.secondMs) + "," +
           jsonFigures(metrics.psnrY, metrics.psnrU, metrics.psnrV,
                       metrics.psnrAll, metrics.ssimY);
  } else {
    // Written as null rather than left out, so that every row has the same members.
    row += std::string(",\"second_frame\":") + kJsonNoNumber +
           ",\"second_time_s\":" + kJsonNoNumber +
           ",\"psnr_y\":" + kJsonNoNumber + ",\"psnr_u\":" + kJsonNoNumber +
           ",\"psnr_v\":" + kJsonNoNumber + ",\"psnr_all\":" + kJsonNoNumber +
           ",\"ssim_y\":" + kJsonNoNumber;
  }
  if (noted) row += ",\"note\":" + jsonString(pair.note);
  return row + "}";
}

}  // namespace

RowFormat rowFormatFor(const std::string& output) {
  const std::string ending = kJsonEnding;
  // The name must be longer than the ending, so ".json" alone gives CSV, and the length test also
  // keeps the subtraction from wrapping. Case counts: "out.JSON" gives CSV.
  const bool json =
      output.size() > ending.size() &&
      output.compare(output.size() - ending.size(), ending.size(), ending) == 0;
  return json ? RowFormat::Json : RowFormat::Csv;
}

std::string RowWriter::header() const {
  if (format_ == RowFormat::Json) return "{\"pairs\":[";
  return std::string(kMetricsHeader) + (noted_ ? kNoteColumn : "");
}

std::string RowWriter::row(const PairRow& pair) {
  if (format_ == RowFormat::Csv) return csvRow(pair, noted_);
  // The comma goes before a row, since a row cannot know whether it is the last and JSON allows no
  // trailing comma. anyRow_ is never reset, so each document needs its own writer.
  const std::string separator = anyRow_ ? "," : "";
  anyRow_ = true;
  return separator + jsonRow(pair, noted_);
}

std::string RowWriter::closing(const MeanFigures& means) const {
  if (format_ == RowFormat::Json) {
    // Closes the array and the outer object that header opened.
    return "],\n\"mean\":{" +
           jsonFigures(means.psnrY, means.psnrU, means.psnrV, means.psnrAll,
                       means.ssimY) +
           "}}";
  }
  // Three empty fields after "mean" put the first figure under psnr_y, the fifth column; with
  // notes, a last comma leaves that column empty.
  return std::string("mean,,,,") + decibels(means.psnrY) + "," +
         decibels(means.psnrU) + "," + decibels(means.psnrV) + "," +
         decibels(means.psnrAll) + "," + similarity(means.ssimY) +
         (noted_ ? "," : "");
}

}  // namespace drs
