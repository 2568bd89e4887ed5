#include "present/labels.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace drs {
namespace {

constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;
constexpr double kFontScale = 0.5;  // about 12 pixels high: small, legible
constexpr int kThickness = 1;
constexpr int kLineRows = 19;
constexpr int kMarginColumns = 8;
constexpr int kFirstBaseline = 19;
// Below the last baseline: the descenders, and a little air.
constexpr int kBottomMargin = 7;
// A wrapped line goes on a little in, so that it reads as the same line.
constexpr int kIndentColumns = 12;
constexpr double kTextGrey = 220.0;  // bright, but no glare beside video

int widthOf(const std::string& text) {
  int baseline = 0;
  return cv::getTextSize(text, kFont, kFontScale, kThickness, &baseline).width;
}

std::vector<std::string> splitAt(const std::string& line,
                                 const std::string& gap) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (from <= line.size()) {
    const std::size_t at = line.find(gap, from);
    const std::size_t end = at == std::string::npos ? line.size() : at;
    if (end > from) parts.push_back(line.substr(from, end - from));
    if (at == std::string::npos) break;
    from = at + gap.size();
  }
  return parts;
}

// The longest start of `text` that fits in `width`, at least a letter.
std::size_t fittingLength(const std::string& text, int width) {
  std::size_t length = text.size();
  while (length > 1 && widthOf(text.substr(0, length)) > width) --length;
  return length;
}

// Rows no wider than the column, the rows after the first `indent` in.
class Wrapper {
 public:
  Wrapper(int width, int indent) : width_(width), indent_(indent) {}

  // Words of one part of a line, joined by `gap` to the row so far where
  // they fit; true where it did.
  bool join(const std::string& word, const std::string& gap) {
    const std::string joined = row_.empty() ? word : row_ + gap + word;
    if (widthOf(joined) > room()) return false;
    row_ = joined;
    return true;
  }
  void add(const std::string& part) {
    if (join(part, kLabelGap)) return;
    endRow();
    if (join(part, kLabelGap)) return;
    // Too wide for a row of its own: broken at its blanks, and a word
    // wider than a row where it reaches the edge.
    for (std::string word : splitAt(part, " ")) {
      if (join(word, " ")) continue;
      endRow();
      while (widthOf(word) > room() && word.size() > 1) {
        const std::size_t length = fittingLength(word, room());
        rows_.push_back(word.substr(0, length));
        word.erase(0, length);
      }
      row_ = word;
    }
  }
  std::vector<std::string> rows() {
    if (!row_.empty() || rows_.empty()) rows_.push_back(row_);
    return rows_;
  }

 private:
  [[nodiscard]] int room() const {
    return rows_.empty() ? width_ : width_ - indent_;
  }
  void endRow() {
    if (row_.empty()) return;
    rows_.push_back(row_);
    row_.clear();
  }

  int width_;
  int indent_;
  std::vector<std::string> rows_;
  std::string row_;
};

std::vector<std::string> wrap(const std::string& line, int width, int indent) {
  Wrapper wrapper(width, indent);
  for (const std::string& part : splitAt(line, kLabelGap)) wrapper.add(part);
  return wrapper.rows();
}

// The lines of one column, from row `first` of the band on; the rows it
// takes.
int layColumn(const std::vector<std::string>& lines, int left, int width,
              int first, Band& band) {
  int row = first;
  for (const std::string& line : lines) {
    bool wrapped = false;
    for (const std::string& part : wrap(line, width, kIndentColumns)) {
      const int x = left + (wrapped ? kIndentColumns : 0);
      band.lines.push_back({part, {x, kFirstBaseline + row * kLineRows}});
      wrapped = true;
      ++row;
    }
  }
  return row - first;
}

}  // namespace

Band layBand(const BandText& text, int width) {
  Band band;
  const int split = std::clamp(text.secondColumnAt, 0, width);
  int rows = 0;
  if (split > 0) {
    const int first = layColumn(text.videos[0], kMarginColumns,
                                split - 2 * kMarginColumns, 0, band);
    const int second = layColumn(text.videos[1], split + kMarginColumns,
                                 width - split - 2 * kMarginColumns, 0, band);
    rows = std::max(first, second);
  } else {
    for (const std::vector<std::string>& lines : text.videos)
      rows += layColumn(lines, kMarginColumns, width - 2 * kMarginColumns, rows,
                        band);
  }
  rows += layColumn(text.common, kMarginColumns, width - 2 * kMarginColumns,
                    rows, band);
  band.rows =
      rows == 0 ? 0 : kFirstBaseline + (rows - 1) * kLineRows + kBottomMargin;
  return band;
}

void addLabels(const cv::Mat& picture, const Band& band, int rows,
               cv::Mat& labelled) {
  const int height = std::max(rows, band.rows);
  labelled.create(picture.rows + height, picture.cols, picture.type());
  picture.copyTo(labelled.rowRange(0, picture.rows));
  cv::Mat below = labelled.rowRange(picture.rows, labelled.rows);
  below.setTo(cv::Scalar::all(0));
  for (const BandLine& line : band.lines) {
    cv::putText(below, line.text, line.at, kFont, kFontScale,
                cv::Scalar::all(kTextGrey), kThickness, cv::LINE_AA);
  }
}

void addNote(const std::string& text, cv::Mat& picture) {
  int baseline = 0;
  const cv::Size size =
      cv::getTextSize(text, kFont, kFontScale, kThickness, &baseline);
  const cv::Rect box(0, 0, size.width + 2 * kMarginColumns, kLineRows + 2);
  cv::rectangle(picture, box & cv::Rect({}, picture.size()), cv::Scalar::all(0),
                cv::FILLED);
  cv::putText(picture, text, {kMarginColumns, kFirstBaseline - 2}, kFont,
              kFontScale, cv::Scalar::all(kTextGrey), kThickness, cv::LINE_AA);
}

}  // namespace drs
