/*
 * Brings two frames of different sizes to one canvas and maps places on that canvas back to each
 * frame's own pixels. Both directions rest on the same two rules, a centring offset for Crop and a
 * ratio of sizes for any other mode, so a change to one must be made in the other. The canvas
 * takes the larger width and the larger height, which may come from different frames.
 */
#include "present/align.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "frame/resample.h"

namespace drs {
namespace {

// The frame may be a header on `aligned` itself, from the pass before;
// writing into shared pixels would then read and write the same picture.
void detachFrom(const cv::Mat& frame, cv::Mat& aligned) {
  if (frame.u != nullptr && frame.u == aligned.u) aligned = cv::Mat();
}

void centreOnCanvas(const cv::Mat& frame, cv::Mat& aligned, cv::Size common) {
  // A buffer of the right size and type is reused with its old pixels, so the margin is blackened
  // each time. The frame must fit inside the canvas, as the placed rectangle may not reach past
  // it.
  aligned.create(common, frame.type());
  const cv::Rect placed(cropOffset(frame.size(), common), frame.size());
  blackenAround(aligned, placed);
  frame.copyTo(aligned(placed));
}

void alignInPlace(int fitMode, cv::Mat& frame, cv::Mat& aligned,
                  cv::Size common) {
  if (frame.size() == common) return;
  detachFrom(frame, aligned);
  alignTo(fitMode, frame, aligned, common);
  // Only the header is copied: from here the frame and its buffer share pixels until one of them
  // is reassigned.
  frame = aligned;
}

}  // namespace

cv::Point cropOffset(cv::Size frame, cv::Size common) {
  // A frame 5 wide on a canvas 8 wide gets (8 - 5) / 2 = 1 column on the left and 2 on the right.
  return {(common.width - frame.width) / 2, (common.height - frame.height) / 2};
}

cv::Rect2d onFramePixels(int fitMode, const cv::Rect& rect, cv::Size frame,
                         cv::Size common) {
  if (fitMode == Crop) {
    const cv::Point offset = cropOffset(frame, common);
    return {static_cast<double>(rect.x - offset.x),
            static_cast<double>(rect.y - offset.y),
            static_cast<double>(rect.width), static_cast<double>(rect.height)};
  }
  // With a frame 960 wide on a canvas 1920 wide the ratio is 0.5, so x 100 and width 200 become 50
  // and 100.
  const double across = static_cast<double>(frame.width) / common.width;
  const double down = static_cast<double>(frame.height) / common.height;
  return {rect.x * across, rect.y * down, rect.width * across,
          rect.height * down};
}

std::optional<cv::Point> framePixelAt(int fitMode, cv::Point2f at,
                                      cv::Size frame, cv::Size common) {
  if (common.empty() || frame.empty()) return std::nullopt;
  cv::Point2d place(at.x, at.y);
  if (fitMode == Crop) {
    place -= cv::Point2d(cropOffset(frame, common));
  } else {
    place.x *= static_cast<double>(frame.width) / common.width;
    place.y *= static_cast<double>(frame.height) / common.height;
  }
  // Rounding down, not towards zero, keeps the margin out: with an offset of 1, a point at x 0.5
  // lands at -0.5 and gives -1, where truncation would give pixel 0.
  const cv::Point pixel(cvFloor(place.x), cvFloor(place.y));
  if (!cv::Rect({0, 0}, frame).contains(pixel)) return std::nullopt;
  return pixel;
}

cv::Size commonSize(cv::Size frame1, cv::Size frame2) {
  return {std::max(frame1.width, frame2.width),
          std::max(frame1.height, frame2.height)};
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
  const cv::Size common = commonSize(frame1.size(), frame2.size());
  alignInPlace(fitMode, frame1, buffer1, common);
  alignInPlace(fitMode, frame2, buffer2, common);
  return common;
}

}  // namespace drs
