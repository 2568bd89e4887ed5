/*
 * Follows the pointer from the picture back to one pixel of a video's frame and words what is
 * found there. The place goes from the picture to the pair's common size, then through the pair's
 * fit to the frame's own pixels. Either step may find nothing, which readoutLine then tells.
 */
#include "player/readout.h"

#include "present/align.h"
#include "present/layout.h"

namespace drs {

std::optional<PixelReadout> readoutOf(PlayerState& state, std::size_t video) {
  PictureState& picture = state.picture;
  const VideoState& shown = state.videos[video];
  if (!picture.pointer || shown.frame.empty()) return std::nullopt;
  const std::optional<cv::Point2f> common =
      videoPointAt(picture.how, *picture.pointer);
  if (!common) return std::nullopt;
  // Uses the fit the pair is shown in, not one chosen since, so the pixel matches the picture on
  // screen.
  const std::optional<cv::Point> pixel =
      framePixelAt(picture.pairFit, *common, shown.frame.size(),
                   {picture.commonWidth, picture.commonHeight});
  if (!pixel) return std::nullopt;
  PixelReadout readout;
  readout.pixel = *pixel;
  readout.coded = codedSampleAt(shown.frame, *pixel);
  // The one pixel converted as every view converts it at one to one, by
  // the way the picture shows it (tone-mapped, or as coded).
  cv::Mat one(1, 1, kShownType);
  // A source rectangle of 1 by 1 into a 1 by 1 target leaves nothing to scale.
  picture.readouts[video].place(shown.frame, cv::Rect2d(*pixel, cv::Size(1, 1)),
                                Beyond::Edge, one, picture.how.rendering);
  const cv::Vec3b bgr = one.at<cv::Vec3b>(0, 0);
  // The converted pixel is in B, G, R order; the readout keeps R first.
  readout.rgb = {bgr[2], bgr[1], bgr[0]};
  return readout;
}

std::string readoutLine(const std::optional<PixelReadout>& readout,
                        std::size_t video) {
  std::string line = "[" + std::to_string(video + 1) + "] ";
  if (!readout) return line + "pointer not over this video";
  line += "x " + std::to_string(readout->pixel.x) + " y " +
          std::to_string(readout->pixel.y);
  if (readout->coded) line += "   " + describe(*readout->coded);
  const cv::Vec3b& rgb = readout->rgb;
  return line + "   RGB " + std::to_string(rgb[0]) + " " +
         std::to_string(rgb[1]) + " " + std::to_string(rgb[2]);
}

std::string differenceHere(const PixelReadout& first,
                           const PixelReadout& second) {
  std::string text = "difference here RGB";
  for (int channel = 0; channel < 3; ++channel) {
    // The bytes widen to int, so 10 less 12 gives -2 and does not wrap.
    const int step = second.rgb[channel] - first.rgb[channel];
    text += (step < 0 ? " " : " +") + std::to_string(step);
  }
  return text;
}

}  // namespace drs
