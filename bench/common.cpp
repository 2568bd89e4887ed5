/*
 * Makes synthetic footage, opens it in a playing window and supplies the readings the benchmarks
 * print. A clip starts as one oversized noise scene, from which successive frames are cut and
 * grained, then handed to OpenCV's writer or piped to ffmpeg. Two clips are then opened as a
 * PlayerState, whose screen functions countPasses can wrap to count pictures and end the loop. The
 * rest parses command-line words into budgets, core prefixes and pair choices, and reads memory
 * figures and core lists from /proc/self/status.
 */
#include "bench/common.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <sstream>

#include "app/startup.h"
#include "frame/convert.h"
#include "platform/platform.h"
#include "player/loop.h"
#include "reel/reel.h"

namespace drs::bench {

namespace {

// Camera-like pictures: soft shapes at three scales that pan a little each
// frame, with a fresh grain on every frame, so that the encoder and decoder
// work as they would on footage rather than on flat cells.
constexpr int kCoarseDivisor = 48;  // a few large shapes across the picture
constexpr int kMiddleDivisor = 8;
constexpr double kCoarseSpread = 60.0;
constexpr double kMiddleSpread = 25.0;
constexpr double kFineSpread = 12.0;
constexpr double kGrainSpread = 3.0;  // a sensor's noise
constexpr double kMidGrey = 128.0;
constexpr int kPanPixelsPerFrame = 2;

cv::Mat noiseAtScale(cv::Size size, int divisor, double spread, cv::RNG& rng) {
  // At least 2x2, so that a large divisor on a small picture still leaves something to
  // interpolate. A width of 1920 at divisor 48 gives 40 columns of noise, stretched into shapes
  // about 48 pixels wide.
  const cv::Size coarse(std::max(2, size.width / divisor),
                        std::max(2, size.height / divisor));
  cv::Mat small(coarse, CV_32FC3);
  rng.fill(small, cv::RNG::NORMAL, 0.0, spread);
  cv::Mat full;
  cv::resize(small, full, size, 0, 0, cv::INTER_CUBIC);
  return full;
}

// A scene larger than the picture by the whole pan, so each frame is a
// window onto it.
cv::Mat makeScene(cv::Size picture, int frames, int reel) {
  // For 1920x1080 and 100 frames the pan is 200, so the scene is 2120x1180. The last frame, index
  // 99, starts at (198, 99) and ends at column 2118 and row 1179, just inside it.
  const int pan = kPanPixelsPerFrame * frames;
  const cv::Size size(picture.width + pan, picture.height + pan / 2);
  cv::RNG rng(static_cast<std::uint64_t>(reel + 1));
  cv::Mat scene(size, CV_32FC3, cv::Scalar::all(kMidGrey));
  scene += noiseAtScale(size, kCoarseDivisor, kCoarseSpread, rng);
  scene += noiseAtScale(size, kMiddleDivisor, kMiddleSpread, rng);
  // Divisor 1 keeps the noise at full size, so this layer varies from pixel to pixel.
  scene += noiseAtScale(size, 1, kFineSpread, rng);
  cv::Mat bytes;
  // The summed layers can leave 0 to 255; convertTo clamps them there rather than letting them
  // wrap.
  scene.convertTo(bytes, CV_8UC3);
  return bytes;
}

// The generator moves on with each call, which is what makes the grain fresh. Frames must
// therefore be made in order from 0 for a recipe to give the same clip again.
cv::Mat footageFrame(const cv::Mat& scene, cv::Size size, int index,
                     cv::RNG& rng) {
  const int shift = kPanPixelsPerFrame * index;
  // The clone gives the frame pixels of its own. Without it the grain would be added into the
  // scene and pile up where later windows overlap.
  cv::Mat frame =
      scene(cv::Rect(shift, shift / 2, size.width, size.height)).clone();
  // Signed, so that grain darkens as well as brightens. As the two inputs then differ in type,
  // cv::add has to be told its output type, and it clamps the sums to 0 to 255.
  cv::Mat grain(size, CV_8SC3);
  rng.fill(grain, cv::RNG::NORMAL, 0.0, kGrainSpread);
  cv::add(frame, grain, frame, cv::noArray(), CV_8UC3);
  return frame;
}

// `code` must hold four characters, as all four are read for the codec tag.
bool writeFootage(const std::string& path, const std::string& code,
                  const fixtures::ClipSpec& recipe) {
  cv::VideoWriter writer(
      path, cv::CAP_FFMPEG,
      cv::VideoWriter::fourcc(code[0], code[1], code[2], code[3]), recipe.fps,
      recipe.size, true);
  // Tested before the scene is built, so an absent encoder costs little before the caller tries
  // another.
  if (!writer.isOpened()) return false;
  const cv::Mat scene = makeScene(recipe.size, recipe.frames, recipe.reel);
  cv::RNG grainSource(static_cast<std::uint64_t>(recipe.reel + 1));
  for (int index = 0; index < recipe.frames; ++index) {
    writer.write(footageFrame(scene, recipe.size, index, grainSource));
  }
  return true;
}

}  // namespace

bool writeLongGopClip(const std::string& path, const fixtures::ClipSpec& recipe,
                      int keyInterval) {
  const std::string interval = std::to_string(keyInterval);
  // Frames go in as headerless BGR bytes, so size and rate must be spelled out here. Equal -g and
  // -keyint_min, with scene-cut detection off, hold the key frames exactly `keyInterval` apart.
  const std::string command =
      "ffmpeg -loglevel error -y -f rawvideo -pix_fmt bgr24 -s " +
      std::to_string(recipe.size.width) + "x" +
      std::to_string(recipe.size.height) + " -r " + std::to_string(recipe.fps) +
      " -i - -c:v libx264 -preset veryfast -pix_fmt yuv420p -g " + interval +
      " -keyint_min " + interval + " -sc_threshold 0 \"" + path + "\"";
  FILE* pipe = popen(command.c_str(), "w");
  // A missing ffmpeg is not noticed here, since popen succeeds once the shell starts; it shows in
  // the exit status from pclose.
  if (pipe == nullptr) return false;
  const cv::Mat scene = makeScene(recipe.size, recipe.frames, recipe.reel);
  cv::RNG grainSource(static_cast<std::uint64_t>(recipe.reel + 1));
  bool written = true;
  for (int index = 0; index < recipe.frames && written; ++index) {
    const cv::Mat frame = footageFrame(scene, recipe.size, index, grainSource);
    // The frame is a clone and so has no gaps between rows, which lets it go out in one write.
    const std::size_t bytes = frame.total() * frame.elemSize();
    written = std::fwrite(frame.data, 1, bytes, pipe) == bytes;
  }
  // pclose stands first so that the child is waited for even after a short write.
  return pclose(pipe) == 0 && written;
}

std::string writeBenchClip(const std::string& stem,
                           const fixtures::ClipSpec& recipe,
                           std::string& path) {
  // `path` is overwritten at each attempt, so it names a file even when the result is empty; test
  // the result, not the path.
  path = stem + ".mp4";
  if (writeFootage(path, "avc1", recipe)) return "H.264";
  path = stem + ".avi";
  if (writeFootage(path, "MJPG", recipe)) return "MJPEG";
  return "";
}

bool openInWindow(PlayerState& state, const std::string& path1,
                  const std::string& path2,
                  std::optional<std::size_t> budgetBytes) {
  state.videos[0].path = path1;
  state.videos[1].path = path2;
  OpenOptions options;
  options.budgetBytes = budgetBytes;
  // The paths must be set before this, and a failure returns before the clock and screen are. The
  // screen is replaced whole below, so wrappers such as countPasses go on after this function.
  if (!openReels(state, options)) return false;
  state.clock = systemClock();
  prepareState(state);
  state.screen = windowScreen(state.windowTitle);
  return true;
}

std::optional<std::size_t> budgetGiven(int argc, char** argv) {
  constexpr std::size_t kMib = std::size_t{1024} * 1024;
  for (int word = 1; word + 1 < argc; ++word) {
    // The first --cache that has a word after it counts: "--cache 512" gives 536870912 bytes. A
    // value that is no number makes stoul throw.
    if (std::string(argv[word]) == "--cache")
      return std::stoul(argv[word + 1]) * kMib;
  }
  return std::nullopt;
}

namespace {

long statusFieldKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // `field` must include its colon, as the number is parsed from just past it. stol skips the
    // leading blanks and stops before the unit, so "VmRSS:   1234 kB" gives 1234.
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return 0;
}

}  // namespace

const std::vector<BenchPair>& steppedPairs() {
  static const std::vector<BenchPair> pairs = {{"1080p", {1920, 1080}},
                                               {"2160p", {3840, 2160}}};
  return pairs;
}

namespace {

constexpr char kTaskset[] = "taskset -c ";

// The cores the process may run on, as the system lists them ("0-5,8").
std::string allowedList() {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string field = "Cpus_allowed_list:";
  while (std::getline(status, line)) {
    if (line.compare(0, field.size(), field) != 0) continue;
    const std::size_t start = line.find_first_not_of(" \t", field.size());
    return start == std::string::npos ? "" : line.substr(start);
  }
  return "";
}

// The first `count` of the cores the process may run on, as taskset takes
// them ("0,1,2"); 0, 1, ... where the system does not tell.
std::string firstCores(std::size_t count) {
  std::vector<int> cores;
  std::stringstream list(allowedList());
  std::string range;
  // From "0-5,8", a count of 2 gives 0,1 and a count of 7 gives 0,1,2,3,4,5,8. A range without a
  // dash is a single core.
  while (cores.size() < count && std::getline(list, range, ',')) {
    const std::size_t dash = range.find('-');
    const int first = std::stoi(range.substr(0, dash));
    const int last =
        dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
    for (int core = first; core <= last && cores.size() < count; ++core)
      cores.push_back(core);
  }
  // All or nothing: a list with fewer than `count` cores is dropped whole, and the numbering
  // starts from 0.
  if (cores.size() < count) {
    cores.clear();
    for (std::size_t core = 0; core < count; ++core)
      cores.push_back(static_cast<int>(core));
  }
  std::string named;
  for (const int core : cores)
    named += (named.empty() ? "" : ",") + std::to_string(core);
  return named;
}

}  // namespace

std::vector<std::string> coreSets(int argc, const char* const* argv,
                                  const std::vector<std::size_t>& counts) {
  std::vector<std::string> sets;
  for (int word = 1; word + 1 < argc; ++word) {
    if (std::string(argv[word]) != "--cores") continue;
    const std::string cores = argv[word + 1];
    // The trailing space lets a command be appended directly; "all" becomes an empty prefix.
    // Repeated options add up, so "--cores 0,1 --cores all" asks for two runs.
    sets.push_back(cores == "all" ? "" : kTaskset + cores + " ");
  }
  if (!sets.empty()) return sets;
  for (const std::size_t count : counts)
    sets.push_back(count == 0 ? "" : kTaskset + firstCores(count) + " ");
  return sets;
}

std::vector<std::string> coreSets(int argc, const char* const* argv) {
  return coreSets(argc, argv, {0, 2});
}

std::string coresName(const std::string& prefix) {
  if (prefix.empty()) return "all cores";
  // Expects a prefix as coreSets builds it: the taskset words are cut off by length, so "taskset
  // -c 0,1 " becomes "cores 0,1".
  std::string cores = prefix.substr(std::string(kTaskset).size());
  while (!cores.empty() && cores.back() == ' ') cores.pop_back();
  return "cores " + cores;
}

void printPairHeading(const BenchPair& pair, const std::string& cores) {
  std::printf("%s pair, %s:\n", pair.name, coresName(cores).c_str());
  // Into a pipe or file stdout is buffered, and the heading could otherwise land after the output
  // of a child process.
  std::fflush(stdout);
}

bool pairChosen(const BenchPair& pair, int argc, const char* const* argv) {
  for (int word = 1; word + 1 < argc; ++word) {
    if (std::string(argv[word]) == "--only")
      return std::string(argv[word + 1]) == pair.name;
  }
  return true;
}

long residentKb() { return statusFieldKb("VmRSS:"); }
long peakResidentKb() { return statusFieldKb("VmHWM:"); }

int readEveryFrame(const std::string& path, ReaderKind kind) {
  ReaderOptions options;
  options.kind = kind;
  options.decoderThreads = decoderThreadsPerVideo();
  const std::unique_ptr<Reader> reader = openReader(path, options);
  // A clip that cannot be opened gives 0, the same as one without frames.
  if (!reader) return 0;
  // Each frame whole in BGR, as the capture gives it.
  FrameConverter converter(options.decoderThreads);
  Frame frame;
  FrameRead read;
  int frames = 0;
  while (reader->read(&frame, read)) {
    converter.whole(frame);
    ++frames;
  }
  return frames;
}

double steadyMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void countPasses(PlayerState& state, int& passes) {
  // The old functions are copied out before being replaced; calling them through `state` would
  // make the wrappers call themselves. `state` and `passes` are held by reference and must outlive
  // the wrapped screen.
  const auto wait = state.screen.waitEvent;
  state.screen.waitEvent = [&state, wait](int delayMs,
                                          const AwaitFrames& frames) {
    // Esc, as the loop reads it: the end.
    constexpr int kEsc = 27;
    // Asked before the real wait, so that a stopped player ends at once rather than waiting for a
    // key.
    if (!state.intent.playing) return kEsc;
    return wait(delayMs, frames);
  };
  const auto show = state.screen.show;
  state.screen.show = [&passes, show](const std::string& title,
                                      const cv::Mat& picture) {
    ++passes;
    show(title, picture);
  };
}

double secondsNow() {
  return static_cast<double>(cv::getTickCount()) / cv::getTickFrequency();
}

}  // namespace drs::bench
