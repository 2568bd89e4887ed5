// What tone mapping costs while playing: a 2160p60 PQ HEVC Main10 pair
// (camera-like pictures, tagged BT.2020 PQ with MaxCLL 1000) played as
// fast as it goes in the real window, side by side, tone-mapped and shown
// as coded, in turns within one run (the machine's figures drift from
// minute to minute), with the ratio of the two rates. Also the table's
// own figures: how far it is from the exact chain it holds, over random
// samples, and what a 960x540 picture costs through it on one thread,
// against the same picture as coded.
//
// build/bench/dualreelscope_tonemap_bench, under X (Xvfb with a 1920x1080
// screen will do); --rounds N plays each way N times (3 by default);
// --figures prints the table's figures alone and plays nothing.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common.h"
#include "frame/convert.h"
#include "player/loop.h"
#include "reel/reader.h"
#include "tests/fixtures/tempdir.h"

namespace {

constexpr int kFrames = 180;  // three seconds at 60 frames a second
constexpr double kRate = 60.0;
constexpr int kDefaultRounds = 3;
const cv::Size k2160p(3840, 2160);

// The camera-like clip made again as PQ HEVC Main10 by the ffmpeg tool;
// empty where it has no libx265.
std::string toPqHevc(const std::string& path) {
  const std::string hevc = path + ".pq.mp4";
  const std::string command =
      "ffmpeg -nostdin -loglevel error -y -i \"" + path +
      "\" -c:v libx265 -preset ultrafast -pix_fmt yuv420p10le -x265-params "
      "log-level=error:colorprim=bt2020:transfer=smpte2084:colormatrix="
      "bt2020nc:max-cll=1000,400 -color_primaries bt2020 -color_trc smpte2084 "
      "-colorspace bt2020nc \"" +
      hevc + "\"";
  return std::system(command.c_str()) == 0 ? hevc : "";
}

// Pairs a second over the whole clip, played once to its end.
double play(const std::string& first, const std::string& second,
            bool throughLight) {
  drs::PlayerState state;
  if (!drs::bench::openInWindow(state, first, second)) return 0.0;
  state.intent.frameDelayMs = 0;
  state.intent.throughLight = throughLight;
  int passes = 0;
  drs::bench::countPasses(state, passes);
  std::ostringstream quiet;
  state.console = &quiet;
  const double start = drs::bench::secondsNow();
  drs::runPlayer(state);
  const double seconds = drs::bench::secondsNow() - start;
  cv::destroyAllWindows();
  return passes / seconds;
}

constexpr int kSamples = 1 << 20;
constexpr int kTimedPasses = 50;
const cv::Size kShown(960, 540);  // each slot of the side by side view

// The table against the chain it holds, in double precision, over random
// samples: the most levels apart and the share more than one apart.
void printTableError(const char* name, const drs::ColourTags& tags,
                     drs::ToneCurve curve) {
  cv::Mat coded(1, kSamples, CV_16UC3);
  cv::RNG random(1);
  random.fill(coded, cv::RNG::UNIFORM, 0, 65536);
  drs::ToneTable table;
  table.prepare(tags, curve);
  cv::Mat shown;
  table.apply(coded, shown);
  int most = 0;
  int pastOne = 0;
  for (int at = 0; at < kSamples; ++at) {
    const auto in = coded.at<cv::Vec3w>(at);
    const cv::Vec3d exact =
        drs::shownSignal(tags, curve, cv::Vec3d(in[2], in[1], in[0]) / 65535.0);
    const auto out = shown.at<cv::Vec3b>(at);
    for (int c = 0; c < 3; ++c) {
      const int apart = std::abs(
          out[c] - static_cast<int>(std::lround(exact[2 - c] * 255.0)));
      most = std::max(most, apart);
      pastOne += apart > 1 ? 1 : 0;
    }
  }
  std::printf(
      "table against the exact chain, %s: at most %d levels off, %.4f "
      "%% of components more than 1\n",
      name, most, 100.0 * pastOne / (3.0 * kSamples));
}

// One picture of the size shown from the 2160p frame, on one thread, as
// coded and through the table: the table's own cost is the difference.
void printConversionCost(const std::string& clip) {
  drs::Frame frame;
  drs::ReaderOptions options;
  options.kind = drs::ReaderKind::Ffmpeg;
  const std::unique_ptr<drs::Reader> reader = drs::openReader(clip, options);
  drs::FrameRead read;
  if (!reader || !reader->read(&frame, read)) return;
  const int threads = cv::getNumThreads();
  cv::setNumThreads(1);
  for (const bool light : {false, true}) {
    drs::FrameConverter converter(1);
    cv::Mat shown(kShown, CV_8UC3);
    const cv::Rect2d whole(0, 0, frame.size().width, frame.size().height);
    converter.place(frame, whole, drs::Beyond::Edge, shown,
                    {light, drs::ToneCurve::Bt2390});
    const double start = drs::bench::secondsNow();
    for (int pass = 0; pass < kTimedPasses; ++pass) {
      converter.place(frame, whole, drs::Beyond::Edge, shown,
                      {light, drs::ToneCurve::Bt2390});
    }
    std::printf("2160p PQ frame to 960x540 on one thread, %s: %.2f ms\n",
                light ? "tone-mapped" : "as coded",
                (drs::bench::secondsNow() - start) * 1000.0 / kTimedPasses);
  }
  // The table alone, on a picture of the frame's own values.
  drs::ColourConverter scaler(1);
  cv::Mat coded;
  scaler.convertDeep(*frame.decoded(), frame.tags(), coded);
  cv::Mat part;
  cv::resize(coded, part, kShown, 0, 0, cv::INTER_AREA);
  drs::ToneTable table;
  table.prepare(frame.tags(), drs::ToneCurve::Bt2390);
  cv::Mat shown;
  const double start = drs::bench::secondsNow();
  for (int pass = 0; pass < kTimedPasses; ++pass) table.apply(part, shown);
  std::printf("the table alone on 960x540, one thread: %.2f ms\n",
              (drs::bench::secondsNow() - start) * 1000.0 / kTimedPasses);
  cv::setNumThreads(threads);
}

void printTableFigures(const std::string& clip) {
  drs::ColourTags pq;
  pq.transfer = AVCOL_TRC_SMPTE2084;
  pq.primaries = AVCOL_PRI_BT2020;
  drs::ColourTags hlg = pq;
  hlg.transfer = AVCOL_TRC_ARIB_STD_B67;
  drs::ColourTags wide;
  wide.primaries = AVCOL_PRI_BT2020;
  printTableError("PQ bt2390", pq, drs::ToneCurve::Bt2390);
  printTableError("PQ hable", pq, drs::ToneCurve::Hable);
  printTableError("HLG mobius", hlg, drs::ToneCurve::Mobius);
  printTableError("BT.2020 SDR", wide, drs::ToneCurve::Bt2390);
  printConversionCost(clip);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int roundsGiven(int argc, char** argv) {
  for (int word = 1; word + 1 < argc; ++word) {
    if (std::string(argv[word]) == "--rounds")
      return std::max(1, std::atoi(argv[word + 1]));
  }
  return kDefaultRounds;
}

}  // namespace

int main(int argc, char** argv) {
  const drs::fixtures::TempDir dir;
  std::string first;
  std::string second;
  if (drs::bench::writeBenchClip(
          dir.file("first"),
          {k2160p, kFrames, kRate, drs::fixtures::kFirstReel}, first)
          .empty() ||
      drs::bench::writeBenchClip(
          dir.file("second"),
          {k2160p, kFrames, kRate, drs::fixtures::kSecondReel}, second)
          .empty()) {
    std::puts("no clips: neither H.264 nor MJPEG writes here");
    return 1;
  }
  first = toPqHevc(first);
  second = toPqHevc(second);
  if (first.empty() || second.empty()) {
    std::puts("no PQ HEVC clips: the ffmpeg tool lacks libx265");
    return 1;
  }
  printTableFigures(first);
  if (argc > 1 && std::string(argv[1]) == "--figures") return 0;
  std::vector<double> mapped;
  std::vector<double> coded;
  const int rounds = roundsGiven(argc, argv);
  for (int round = 0; round < rounds; ++round) {
    mapped.push_back(play(first, second, true));
    coded.push_back(play(first, second, false));
    std::printf("round %d: tone-mapped %.1f pairs/s, as coded %.1f\n",
                round + 1, mapped.back(), coded.back());
    std::fflush(stdout);
  }
  std::printf(
      "2160p60 PQ HEVC10 pair, all cores: tone-mapped %.1f pairs/s, as coded "
      "%.1f, ratio %.3f (medians of %d rounds each, in turns)\n",
      median(mapped), median(coded), median(mapped) / median(coded), rounds);
  return 0;
}
