/*
 * Times the player against mpv on synthetic pairs of clips and prints both frame rates with their
 * ratio. runCameraPairs writes the clips with ffmpeg and starts the program anew under taskset for
 * each chosen pair, handing over the pair's index and two clip paths, which are what runCameraCase
 * takes. From there runCameraPair plays the same clips in the player and in mpv by turns, the
 * player first, since mpv's window copies the size the player showed. The player's rate is read
 * back from its own status text, mpv's from a file that a small Lua script writes.
 */
#include "bench/camera_pairs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <opencv2/highgui.hpp>
#include <sstream>
#include <vector>

#include "app/startup.h"
#include "bench/common.h"
#include "player/loop.h"

namespace drs::bench {
namespace {

constexpr int kSeconds = 10;
// Must stay within the clips' length: at 30 frames a second, 10 s give 300 pairs, so 240 fit even
// the slowest pair listed.
constexpr int kMpvPairs = 240;
constexpr char kRateWord[] = "fps: ";
constexpr std::size_t kRatesAveraged = 100;
constexpr int kRounds = 3;  // of each, in turns: the best counts

// The picture each clip is made of, at the pair's size and rate.
std::string sourceOf(const CameraPair& pair, bool second) {
  const std::string source =
      "testsrc2=size=" + std::to_string(pair.size.width) + "x" +
      std::to_string(pair.size.height) + ":rate=" + std::to_string(pair.fps);
  // The second clip gets stronger noise and a turned hue, so the two pictures differ throughout;
  // the noise changes from frame to frame.
  return second ? source + ",noise=alls=14:allf=t,hue=h=20"
                : source + ",noise=alls=12:allf=t";
}

std::string codingOf(const CameraPair& pair, bool second) {
  const std::string quality = second ? " -crf 28" : " -crf 22";
  if (pair.hevc) {
    return " -c:v libx265 -preset ultrafast -pix_fmt yuv420p10le -x265-params "
           "log-level=error" +
           quality;
  }
  return " -c:v libx264 -preset ultrafast -pix_fmt yuv420p" + quality;
}

bool writeOne(const std::string& path, const CameraPair& pair, bool second) {
  const std::string command =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i '" +
      sourceOf(pair, second) + "' -t " + std::to_string(kSeconds) +
      codingOf(pair, second) + " \"" + path + "\"";
  return std::system(command.c_str()) == 0;
}

}  // namespace

const std::vector<CameraPair>& cameraPairs() {
  // The place in this list is what the child process is given, and pairs that share a name must
  // agree in size, rate and codec, as their clips are written once.
  static const std::vector<CameraPair> pairs = {
      {"camera 2160p60 HEVC10", {3840, 2160}, 60, true, "0-5"},
      {"camera 2160p60 HEVC10", {3840, 2160}, 60, true, "0,1"},
      {"camera 2160p30 H.264", {3840, 2160}, 30, false, "0-5"},
      {"camera 1080p30 H.264", {1920, 1080}, 30, false, "0,1"},
  };
  return pairs;
}

CameraClips writeCameraClips(const std::string& dir, const CameraPair& pair) {
  // The cores are left out of the name, as they do not change the clip: 2160p60 HEVC gives
  // camera-2160p60-hevc-a.mp4 and -b.mp4.
  const std::string stem = dir + "/camera-" + std::to_string(pair.size.height) +
                           "p" + std::to_string(pair.fps) +
                           (pair.hevc ? "-hevc" : "-avc");
  CameraClips clips{stem + "-a.mp4", stem + "-b.mp4"};
  if (!writeOne(clips.first, pair, false) ||
      !writeOne(clips.second, pair, true))
    return {};
  return clips;
}

// Gives the plain mean of the last `count` rates, and the frames over the time they took, which
// slow stretches weigh down more: 50 and 100 give 75 and 2 / (0.02 + 0.01) = 66.7.
StatusRates lastRates(const std::string& printed, std::size_t count) {
  std::vector<double> rates;
  const std::size_t wordLength = sizeof(kRateWord) - 1;
  for (std::size_t at = printed.find(kRateWord); at != std::string::npos;
       at = printed.find(kRateWord, at + wordLength)) {
    rates.push_back(std::atof(printed.c_str() + at + wordLength));
  }
  if (rates.size() > count)
    rates.erase(rates.begin(), rates.end() - static_cast<long>(count));
  double sum = 0.0;
  double seconds = 0.0;
  for (const double rate : rates) {
    // One rate that is zero, negative or not a number voids the whole result, as its 1 / rate
    // would spoil the sum of times.
    if (!(rate > 0.0)) return {};
    sum += rate;
    seconds += 1.0 / rate;
  }
  if (rates.empty()) return {};
  const auto frames = static_cast<double>(rates.size());
  return {sum / frames, frames / seconds};
}

double mpvTimedRate(const CameraClips& clips, cv::Size window,
                    const std::string& scratch) {
  const std::string script = scratch + "/timed.lua";
  const std::string result = scratch + "/timed.txt";
  // A result left by an earlier round would otherwise be read as this one's if mpv wrote none.
  std::remove(result.c_str());
  {
    std::ofstream lua(script);
    // The clock starts at the first playback-restart only, so opening the files is not counted.
    lua << "local started = nil\n"
           "mp.register_event('playback-restart', function()\n"
           "  if started == nil then started = mp.get_time() end\n"
           "end)\n"
           "mp.register_event('end-file', function()\n"
           "  local out = io.open('"
        << result
        << "', 'w')\n"
           "  out:write(string.format('%.6f', mp.get_time() - started))\n"
           "  out:close()\n"
           "end)\n";
  }
  const std::string command =
      "mpv --no-config --really-quiet --no-audio --hwdec=no --vo=x11 "
      "--untimed --geometry=" +
      std::to_string(window.width) + "x" + std::to_string(window.height) +
      " --frames=" + std::to_string(kMpvPairs) + " --script=" + script +
      " --lavfi-complex='[vid1][vid2]hstack[vo]' --external-file=\"" +
      clips.second + "\" \"" + clips.first + "\" >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return 0.0;
  std::ifstream in(result);
  double seconds = 0.0;
  if (!(in >> seconds) || seconds <= 0.0) return 0.0;
  // 240 pairs in 4 s make 60 a second; 0 stands for a run that failed.
  return kMpvPairs / seconds;
}

namespace {

// Ours in the real window at the fastest speed, the rates as its status
// line tells them; the size of the picture it showed.
StatusRates oursByStatusLine(const CameraClips& clips, cv::Size& shown) {
  PlayerState state;
  // `shown` stays empty here, which runCameraPair takes as failure.
  if (!openInWindow(state, clips.first, clips.second)) return {};
  // What ten presses of c come to: each halves the wait, down to none.
  state.intent.frameDelayMs = 0;
  int passes = 0;
  countPasses(state, passes);
  std::ostringstream printed;
  state.console = &printed;
  runPlayer(state);
  shown = state.picture.display.size();
  cv::destroyAllWindows();
  return lastRates(printed.str(), kRatesAveraged);
}

}  // namespace

int runCameraPair(const CameraPair& pair, const CameraClips& clips,
                  const std::string& scratch) {
  readyForPlayback();
  StatusRates ours;
  double mpv = 0.0;
  for (int round = 0; round < kRounds; ++round) {
    cv::Size shown;
    const StatusRates one = oursByStatusLine(clips, shown);
    if (shown.area() == 0) return 1;
    // Both of our rates come from the round with the best rate over frames, so the printed mean
    // belongs to that round and need not be the highest.
    if (one.overFrames > ours.overFrames) ours = one;
    // mpv is started from this process and so inherits the cores taskset gave it.
    mpv = std::max(mpv, mpvTimedRate(clips, shown, scratch));
  }
  std::printf("%-22s cores %-4s ours %6.1f (mean of rates %6.1f)  mpv ",
              pair.name, pair.cores, ours.overFrames, ours.meanOfRates);
  if (mpv > 0.0) {
    std::printf("%6.1f  ratio %.2f (by the mean of rates %.2f)\n", mpv,
                ours.overFrames / mpv, ours.meanOfRates / mpv);
  } else {
    std::printf("%6s  ratio -\n", "-");
  }
  std::fflush(stdout);
  return 0;
}

// Each in a process of its own on its cores; pairs of one name share
// their clips.
void runCameraPairs(const std::string& self, const std::string& dir,
                    const std::string& only) {
  const auto& pairs = cameraPairs();
  std::map<std::string, CameraClips> written;
  for (std::size_t index = 0; index < pairs.size(); ++index) {
    const CameraPair& pair = pairs[index];
    // An empty `only` is found in any name and so keeps all pairs.
    if (std::string(pair.name).find(only) == std::string::npos) continue;
    if (written.count(pair.name) == 0)
      written[pair.name] = writeCameraClips(dir, pair);
    const CameraClips& clips = written[pair.name];
    const std::string command = "taskset -c " + std::string(pair.cores) +
                                " \"" + self + "\" --camera " +
                                std::to_string(index) + " \"" + clips.first +
                                "\" \"" + clips.second + "\"";
    // The child writes to the same output; text still buffered here would otherwise come out after
    // the child's.
    std::fflush(stdout);
    if (clips.first.empty() || std::system(command.c_str()) != 0)
      std::printf("%s: failed\n", pair.name);
  }
}

int runCameraCase(const std::string& index, const std::string& first,
                  const std::string& second) {
  // at() throws for an index past the list, and stoul for text that is no number.
  return runCameraPair(cameraPairs().at(std::stoul(index)), {first, second},
                       std::filesystem::path(first).parent_path().string());
}

}  // namespace drs::bench
