// Writes the demo pair that the README's first command plays: one scene
// at two sizes and qualities, so that the two reels differ visibly.

#include <cmath>
#include <iostream>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <string>

namespace {

constexpr int kFrames = 300;
constexpr double kFps = 30.0;
const cv::Size kSourceSize(1280, 720);
const cv::Size kEncodeSize(640, 360);
constexpr double kStripeHz = 0.5;

cv::Mat demoFrame(int index) {
  cv::Mat frame(kSourceSize, CV_8UC3);
  const double t = index / kFps;
  for (int y = 0; y < frame.rows; ++y) {
    auto* row = frame.ptr<cv::Vec3b>(y);
    for (int x = 0; x < frame.cols; ++x) {
      const double wave = std::sin(x * 0.05 + t * 2 * CV_PI * kStripeHz) *
                          std::cos(y * 0.04 - t);
      row[x] = cv::Vec3b(static_cast<unsigned char>(128 + 100 * wave),
                         static_cast<unsigned char>(x * 255 / frame.cols),
                         static_cast<unsigned char>(y * 255 / frame.rows));
    }
  }
  const cv::Point ball(static_cast<int>(640 + 500 * std::cos(t)),
                       static_cast<int>(360 + 250 * std::sin(2 * t)));
  cv::circle(frame, ball, 60, cv::Scalar(255, 255, 255), cv::FILLED,
             cv::LINE_AA);
  cv::putText(frame, "frame " + std::to_string(index), {40, 80},
              cv::FONT_HERSHEY_SIMPLEX, 2.0, cv::Scalar(0, 0, 0), 4,
              cv::LINE_AA);
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dualreelscope_demo_clips SOURCE.avi ENCODE.avi\n";
    return 2;
  }
  cv::VideoWriter source(argv[1], cv::CAP_FFMPEG,
                         cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), kFps,
                         kSourceSize);
  cv::VideoWriter encode(argv[2], cv::CAP_FFMPEG,
                         cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), kFps,
                         kEncodeSize);
  if (!source.isOpened() || !encode.isOpened()) {
    std::cerr << "no video writer could be opened\n";
    return 1;
  }
  encode.set(cv::VIDEOWRITER_PROP_QUALITY, 20);
  for (int index = 0; index < kFrames; ++index) {
    const cv::Mat frame = demoFrame(index);
    source.write(frame);
    cv::Mat small;
    cv::resize(frame, small, kEncodeSize, 0, 0, cv::INTER_AREA);
    encode.write(small);
  }
  return 0;
}
