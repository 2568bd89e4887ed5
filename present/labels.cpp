#include "present/labels.h"

#include <opencv2/imgproc.hpp>

namespace drs {
namespace {

constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;
constexpr double kFontScale = 0.5;  // about 12 pixels high: small, legible
constexpr int kLineRows = 19;
constexpr int kMarginColumns = 8;
constexpr int kFirstBaseline = 19;
constexpr double kTextGrey = 220.0;  // bright, but no glare beside video

}  // namespace

void addLabels(const cv::Mat& picture, const std::vector<std::string>& lines,
               cv::Mat& labelled) {
  labelled.create(picture.rows + kLabelRows, picture.cols, picture.type());
  picture.copyTo(labelled.rowRange(0, picture.rows));
  cv::Mat band = labelled.rowRange(picture.rows, labelled.rows);
  band.setTo(cv::Scalar::all(0));
  int baseline = kFirstBaseline;
  for (const std::string& line : lines) {
    if (baseline > kLabelRows) break;
    cv::putText(band, line, {kMarginColumns, baseline}, kFont, kFontScale,
                cv::Scalar::all(kTextGrey), 1, cv::LINE_AA);
    baseline += kLineRows;
  }
}

}  // namespace drs
