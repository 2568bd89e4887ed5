#include "present/align.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace drs {
namespace {

// The frame may be a header on `aligned` itself, from the pass before;
// writing into shared pixels would then read and write the same picture.
void detachFrom(const cv::Mat& frame, cv::Mat& aligned) {
  if (frame.u != nullptr && frame.u == aligned.u) aligned = cv::Mat();
}

// Blackens the canvas around the placed frame: the bands above and below,
// then left and right of it, so that no pixel is written twice.
void clearMargin(cv::Mat& canvas, const cv::Rect& placed) {
  const cv::Scalar black = cv::Scalar::all(0);
  canvas.rowRange(0, placed.y).setTo(black);
  canvas.rowRange(placed.y + placed.height, canvas.rows).setTo(black);
  cv::Mat band = canvas.rowRange(placed.y, placed.y + placed.height);
  band.colRange(0, placed.x).setTo(black);
  band.colRange(placed.x + placed.width, canvas.cols).setTo(black);
}

void centreOnCanvas(const cv::Mat& frame, cv::Mat& aligned, cv::Size common) {
  aligned.create(common, frame.type());
  const cv::Rect placed((common.width - frame.cols) / 2,
                        (common.height - frame.rows) / 2, frame.cols,
                        frame.rows);
  clearMargin(aligned, placed);
  frame.copyTo(aligned(placed));
}

void alignInPlace(int fitMode, cv::Mat& frame, cv::Mat& aligned,
                  cv::Size common) {
  if (frame.size() == common) return;
  detachFrom(frame, aligned);
  alignTo(fitMode, frame, aligned, common);
  frame = aligned;
}

}  // namespace

cv::Size commonSize(const cv::Mat& frame1, const cv::Mat& frame2) {
  return {std::max(frame1.cols, frame2.cols),
          std::max(frame1.rows, frame2.rows)};
}

bool alignTo(int fitMode, const cv::Mat& frame, cv::Mat& aligned,
             cv::Size common) {
  if (frame.size() == common) return false;
  if (fitMode == Crop) {
    centreOnCanvas(frame, aligned, common);
  } else {
    cv::resize(frame, aligned, common, 0, 0, cv::INTER_LINEAR);
  }
  return true;
}

cv::Size alignFrames(int fitMode, cv::Mat& frame1, cv::Mat& frame2,
                     cv::Mat& buffer1, cv::Mat& buffer2) {
  const cv::Size common = commonSize(frame1, frame2);
  alignInPlace(fitMode, frame1, buffer1, common);
  alignInPlace(fitMode, frame2, buffer2, common);
  return common;
}

}  // namespace drs
