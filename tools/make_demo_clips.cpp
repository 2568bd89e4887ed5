// Writes the demo pair that the README's first command plays: a scene full
// of fine detail (sharp edges, small text, fine patterns, grain) that
// moves, as a source and as a rough encode of it. At zoom 4 or so the
// encode's blocks, its smeared text and its lost grain are plain to see.

#include <cmath>
#include <iostream>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <string>

namespace {

constexpr int kFrames = 240;  // ten seconds
constexpr double kFps = 24.0;
const cv::Size kSize(1280, 720);
constexpr int kSourceQuality = 92;
// Rough enough that the blocks of the encode show at zoom 4.
constexpr int kEncodeQuality = 6;
constexpr double kGrainSigma = 7.0;

const cv::Scalar kWhite(255, 255, 255);
const cv::Scalar kBlack(0, 0, 0);

// Rings that get finer outward: detail at every scale.
void drawZonePlate(cv::Mat& frame, cv::Rect area, double t) {
  for (int y = 0; y < area.height; ++y) {
    auto* row = frame.ptr<cv::Vec3b>(area.y + y) + area.x;
    for (int x = 0; x < area.width; ++x) {
      const double dx = x - area.width / 2.0;
      const double dy = y - area.height / 2.0;
      const double wave = std::cos((dx * dx + dy * dy) * 0.012 - t * 3.0);
      const auto value = static_cast<unsigned char>(128 + 120 * wave);
      row[x] = cv::Vec3b(value, value, value);
    }
  }
}

// Lines one, two and three pixels wide, as on a resolution chart, and
// below them a one-pixel checkerboard of low contrast, as fine texture in
// footage is: an encode keeps the strong lines and loses the texture.
void drawChart(cv::Mat& frame, cv::Rect area, int shift) {
  constexpr int kTextureLow = 104;
  constexpr int kTextureHigh = 152;
  frame(area).setTo(kWhite);
  for (int x = 0; x < area.width; ++x) {
    const int u = x + shift;
    const int width = 1 + (x * 3) / area.width;
    if ((u / width) % 2 == 0)
      frame(cv::Rect(area.x + x, area.y, 1, area.height / 2)).setTo(kBlack);
  }
  for (int y = area.height / 2; y < area.height; ++y) {
    auto* row = frame.ptr<cv::Vec3b>(area.y + y) + area.x;
    for (int x = 0; x < area.width; ++x) {
      const bool dark = (x + y + shift) % 2 == 0;
      row[x] = cv::Vec3b::all(dark ? kTextureLow : kTextureHigh);
    }
  }
}

void drawColourBars(cv::Mat& frame, cv::Rect area) {
  const cv::Scalar bars[] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0},
                             {0, 255, 0},     {255, 0, 255}, {0, 0, 255},
                             {255, 0, 0},     {0, 0, 0}};
  const int width = area.width / 8;
  for (int bar = 0; bar < 8; ++bar)
    frame(cv::Rect(area.x + bar * width, area.y, width, area.height))
        .setTo(bars[bar]);
}

// Small text that scrolls, and the frame's own number.
void drawText(cv::Mat& frame, cv::Rect area, int index) {
  frame(area).setTo(cv::Scalar(30, 30, 30));
  const std::string line =
      "The quick brown fox jumps over the lazy dog 0123456789 "
      "Sphinx of black quartz, judge my vow. ";
  const int scroll = (index * 4) % 600;
  for (int row = 0; row < 6; ++row) {
    const double scale = 0.35 + 0.1 * row;
    // Bright and faint lines in turn.
    const cv::Scalar ink =
        row % 2 == 0 ? cv::Scalar(230, 230, 230) : cv::Scalar(80, 90, 100);
    cv::putText(frame, line + line,
                {area.x + 10 - scroll, area.y + 22 + row * 30},
                cv::FONT_HERSHEY_SIMPLEX, scale, ink, 1, cv::LINE_8);
  }
  cv::putText(frame, "frame " + std::to_string(index), {40, 60},
              cv::FONT_HERSHEY_DUPLEX, 1.4, kWhite, 2, cv::LINE_8);
}

// A star with hard edges that turns and travels.
void drawStar(cv::Mat& frame, double t) {
  const cv::Point2d centre(640 + 380 * std::cos(t * 0.7),
                           360 + 120 * std::sin(t * 1.3));
  std::vector<cv::Point> points;
  for (int tip = 0; tip < 10; ++tip) {
    const double angle = t + tip * CV_PI / 5;
    const double radius = tip % 2 == 0 ? 90 : 36;
    points.emplace_back(centre +
                        radius * cv::Point2d(std::cos(angle), std::sin(angle)));
  }
  cv::fillPoly(frame, std::vector<std::vector<cv::Point>>{points},
               cv::Scalar(0, 200, 255), cv::LINE_8);
  cv::polylines(frame, points, true, kBlack, 2, cv::LINE_8);
}

cv::Mat demoFrame(int index) {
  cv::Mat frame(kSize, CV_8UC3, cv::Scalar(96, 112, 128));
  const double t = index / kFps;
  drawZonePlate(frame, {20, 100, 400, 400}, t);
  drawChart(frame, {440, 100, 400, 160}, index);
  drawColourBars(frame, {860, 100, 400, 160});
  drawText(frame, {440, 280, 820, 200}, index);
  drawStar(frame, t);
  cv::Mat grain(kSize, CV_16SC3);
  cv::RNG random(static_cast<std::uint64_t>(index) + 1);
  random.fill(grain, cv::RNG::NORMAL, 0.0, kGrainSigma);
  cv::Mat noisy;
  frame.convertTo(noisy, CV_16SC3);
  noisy += grain;
  noisy.convertTo(frame, CV_8UC3);
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dualreelscope_demo_clips SOURCE.avi ENCODE.avi\n";
    return 2;
  }
  const int mjpeg = cv::VideoWriter::fourcc('M', 'J', 'P', 'G');
  cv::VideoWriter source(argv[1], cv::CAP_OPENCV_MJPEG, mjpeg, kFps, kSize);
  cv::VideoWriter encode(argv[2], cv::CAP_OPENCV_MJPEG, mjpeg, kFps, kSize);
  if (!source.isOpened() || !encode.isOpened()) {
    std::cerr << "no video writer could be opened\n";
    return 1;
  }
  source.set(cv::VIDEOWRITER_PROP_QUALITY, kSourceQuality);
  encode.set(cv::VIDEOWRITER_PROP_QUALITY, kEncodeQuality);
  for (int index = 0; index < kFrames; ++index) {
    const cv::Mat frame = demoFrame(index);
    source.write(frame);
    encode.write(frame);
  }
  return 0;
}
