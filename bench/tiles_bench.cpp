// What k costs the loop for each new pair: the tiles' PSNR-Y of a 1080p
// pair, of a 1080p first beside a 720p second (scaled to it first), and
// the map drawn over a 1080p picture of both side by side. The median of
// many runs, as the loop pays it once per pair.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "measure/tiles.h"
#include "present/layout.h"
#include "present/tile_map.h"
#include "tests/decoded.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace {

constexpr int kRuns = 50;

// Each run is timed on its own by a clock that never goes backwards, and the call through
// std::function is counted in. A few slow runs, such as the first with its allocations, leave the
// median where it is.
double medianMs(const std::function<void()>& work) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(
                        std::chrono::steady_clock::now() - start)
                        .count());
  }
  // Only the element at index 25 of the 50 has to be in its sorted place, so a full sort is not
  // needed. With an even count this is the upper of the two middle times, not their mean.
  std::nth_element(times.begin(), times.begin() + kRuns / 2, times.end());
  return times[kRuns / 2];
}

}  // namespace

int main() {
  const drs::fixtures::TempDir dir;
  const std::string first = dir.file("first.mkv");
  const std::string second = dir.file("second.mp4");
  const std::string small = dir.file("small.mp4");
  // The order matters: both H.264 clips are made from the first, and && stops at the first
  // failure. FFV1 is lossless, so the first clip adds no coding loss of its own.
  const bool written =
      drs::fixtures::runFfmpeg(
          "-f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 1 -c:v ffv1 " +
          first) &&
      drs::fixtures::runFfmpeg("-i " + first + " -c:v libx264 -crf 30 " +
                               second) &&
      drs::fixtures::runFfmpeg(
          "-i " + first + " -vf scale=1280:720 -c:v libx264 -crf 30 " + small);
  if (!written) {
    std::printf("the clips could not be written: ffmpeg with x264?\n");
    return 1;
  }
  drs::Frame a;
  drs::Frame b;
  drs::Frame c;
  const auto readerA = drs::testing::readFirstFrame(first, a);
  const auto readerB = drs::testing::readFirstFrame(second, b);
  const auto readerC = drs::testing::readFirstFrame(small, c);
  if (!readerA || !readerB || !readerC) return 1;
  drs::TileMeter meter;
  const double same =
      medianMs([&] { meter.measure(*a.decoded(), *b.decoded()); });
  // The 1280x720 frame is scaled up to 1920x1080 within every run, so this figure less the one
  // above is roughly the price of scaling.
  const double scaled =
      medianMs([&] { meter.measure(*a.decoded(), *c.decoded()); });
  // The timed runs throw their results away, so one more measurement supplies the tiles to draw.
  // Turning them into shades stays outside the timing.
  const std::optional<drs::TileMap> map =
      meter.measure(*a.decoded(), *b.decoded());
  std::vector<drs::TileShade> shades;
  for (const drs::TileFigure& tile : map->tiles)
    shades.push_back({tile.area, tile.psnrY});
  const cv::Size size(1920, 1080);
  // Two 1920x1080 pictures side by side make 3840x1080; the lambda answers with half that each
  // way, 1920x540, whatever size it is asked about.
  const drs::Composition how =
      drs::compositionFor(drs::Horizontal, cv::Rect({0, 0}, size), size, size,
                          [](cv::Size) { return cv::Size(1920, 540); });
  cv::Mat picture(how.shown, CV_8UC3, cv::Scalar::all(128));
  cv::Mat drawn;
  // The map is drawn onto the picture itself, so each run starts from a fresh copy rather than
  // from the last run's map. That copy and the search for the worst tile are part of the figure.
  const double draw = medianMs([&] {
    picture.copyTo(drawn);
    drs::drawTileMap(how, size, shades, drs::worstTile(*map), drawn);
  });
  std::printf("tiles of a 1080p pair: %.2f ms\n", same);
  std::printf("tiles of 1080p against 720p, scaled: %.2f ms\n", scaled);
  std::printf("the map over a 1920x540 picture of both: %.2f ms\n", draw);
  return 0;
}
