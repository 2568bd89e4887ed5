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

void scaleToCommon(cv::Mat& frame, cv::Mat& aligned, cv::Size common) {
  if (frame.size() == common) return;
  detachFrom(frame, aligned);
  cv::resize(frame, aligned, common, 0, 0, cv::INTER_LINEAR);
  frame = aligned;
}

void centreOnCanvas(cv::Mat& frame, cv::Mat& aligned, cv::Size common) {
  if (frame.size() == common) return;
  detachFrom(frame, aligned);
  aligned.create(common, frame.type());
  aligned.setTo(cv::Scalar::all(0));
  const cv::Rect placed((common.width - frame.cols) / 2,
                        (common.height - frame.rows) / 2, frame.cols,
                        frame.rows);
  frame.copyTo(aligned(placed));
  frame = aligned;
}

}  // namespace

void alignFrames(PlayerState& state) {
  state.commonWidth = std::max(state.frame1.cols, state.frame2.cols);
  state.commonHeight = std::max(state.frame1.rows, state.frame2.rows);
  const cv::Size common(state.commonWidth, state.commonHeight);
  if (state.fitMode == Crop) {
    centreOnCanvas(state.frame1, state.aligned1, common);
    centreOnCanvas(state.frame2, state.aligned2, common);
    return;
  }
  scaleToCommon(state.frame1, state.aligned1, common);
  scaleToCommon(state.frame2, state.aligned2, common);
}

}  // namespace drs
