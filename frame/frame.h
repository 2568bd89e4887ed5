#pragma once
// A frame as its reader gave it: the decoder's own picture (its planes in
// their pixel format and bit depth, shared by reference, never copied),
// with its colour tags and the turn that shows it upright; or, from the
// vision library's capture, a picture already in 8-bit BGR. What is shown
// of it is converted only when it is shown (see FrameConverter).

#include <cstddef>
#include <memory>
#include <opencv2/core.hpp>

#include "frame/colour.h"
#include "frame/ffmpeg.h"

namespace drs {

// The turns of the vision library's rotate, and none.
constexpr int kNoTurn = -1;

class Frame {
 public:
  Frame() = default;
  // Takes the decoder's picture over from `decoded`, which is left empty.
  static Frame fromDecoded(AVFrame& decoded, int turn);
  // A picture in 8-bit BGR (or grey), upright already.
  static Frame fromPicture(cv::Mat picture);

  [[nodiscard]] bool empty() const;
  // Upright, as shown.
  [[nodiscard]] cv::Size size() const;
  // The memory the frame holds: every buffer of the decoder's picture,
  // padding and all.
  [[nodiscard]] std::size_t bytes() const;

  // The decoder's picture; null for a picture from the capture.
  [[nodiscard]] const AVFrame* decoded() const { return decoded_.get(); }
  // The tags it is converted by: its stream's own, unless the frame was
  // made with others (see withTags).
  [[nodiscard]] const ColourTags& tags() const { return tags_; }
  // As its stream tags it, whatever it is converted by.
  [[nodiscard]] const ColourTags& foundTags() const { return found_; }
  // The same picture, converted by `tags`.
  [[nodiscard]] Frame withTags(const ColourTags& tags) const;
  [[nodiscard]] int turn() const { return turn_; }
  // The capture's picture; empty for a decoder's.
  [[nodiscard]] const cv::Mat& picture() const { return picture_; }

 private:
  std::shared_ptr<const AVFrame> decoded_;
  ColourTags tags_;
  ColourTags found_;
  int turn_ = kNoTurn;
  cv::Mat picture_;
};

// The same pixels: planes sample for sample, or pictures pixel for pixel.
bool samePicture(const Frame& a, const Frame& b);
bool samePicture(const cv::Mat& a, const cv::Mat& b);

}  // namespace drs
