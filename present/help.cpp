#include "present/help.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace drs {
namespace {

constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;
constexpr double kFontScale = 0.5;  // as the labels: small, legible
constexpr int kThickness = 1;
constexpr int kRowPixels = 20;
constexpr int kMargin = 12;
// Counted from the left margin, so actions start at 12 + 110 = 122 and have 500 - 110 = 390 pixels
// before the right margin.
constexpr int kActionColumn = 110;  // past the widest keys
constexpr int kTableWidth = 500;    // past the widest action
constexpr double kKeyGrey = 255.0;
constexpr double kActionGrey = 200.0;
// What shows of the picture behind the table: enough to see where one is.
constexpr double kBehindShare = 0.25;

}  // namespace

cv::Size helpSize() {
  return {kTableWidth + 2 * kMargin,
          static_cast<int>(kHelpLines.size()) * kRowPixels + 2 * kMargin};
}

void drawHelp(const cv::Mat& behind, cv::Mat& shown) {
  const cv::Size table = helpSize();
  const cv::Size size(std::max(table.width, behind.cols),
                      std::max(table.height, behind.rows));
  shown.create(size, CV_8UC3);
  shown.setTo(cv::Scalar::all(0));
  if (!behind.empty() && behind.type() == CV_8UC3) {
    behind.convertTo(shown(cv::Rect({0, 0}, behind.size())), -1, kBehindShare);
  }
  int baseline = kMargin + kRowPixels - kRowPixels / 4;
  for (const HelpLine& row : kHelpLines) {
    cv::putText(shown, row.keys, {kMargin, baseline}, kFont, kFontScale,
                cv::Scalar::all(kKeyGrey), kThickness, cv::LINE_AA);
    cv::putText(shown, row.action, {kMargin + kActionColumn, baseline}, kFont,
                kFontScale, cv::Scalar::all(kActionGrey), kThickness,
                cv::LINE_AA);
    baseline += kRowPixels;
  }
}

}  // namespace drs
