#include "bench/tool_rates.h"

#include <cstdlib>

#include "bench/common.h"

namespace drs::bench {
namespace {

// Frames each tool is timed on first, and whose time is taken off the
// whole run's.
constexpr int kStartFrames = 24;
// Times the ffmpeg tool decodes each clip in its timed run.
constexpr int kDecodeRounds = 5;

// The command's run in seconds; negative where it failed.
double secondsOf(const std::string& command) {
  const double start = secondsNow();
  if (std::system(command.c_str()) != 0) return -1.0;
  return secondsNow() - start;
}

// Pairs a second over `frames` once the tool goes, from the command for a
// count of frames.
template <typename Command>
double rateAfterStart(const Command& commandFor, int frames) {
  if (frames <= kStartFrames) return 0.0;
  const double start = secondsOf(commandFor(kStartFrames));
  const double whole = secondsOf(commandFor(frames));
  if (start < 0.0 || whole <= start) return 0.0;
  return (frames - kStartFrames) / (whole - start);
}

}  // namespace

double mpvSideBySideRate(const std::string& first, const std::string& second,
                         cv::Size shown, int frames) {
  if (shown.area() == 0) return 0.0;
  const auto command = [&](int count) {
    return "mpv --no-config --really-quiet --no-audio --vo=x11 --untimed "
           "--hwdec=no --geometry=" +
           std::to_string(shown.width) + "x" + std::to_string(shown.height) +
           " --frames=" + std::to_string(count) +
           " --lavfi-complex='[vid1][vid2]hstack[vo]' --external-file=\"" +
           second + "\" \"" + first + "\" >/dev/null 2>&1";
  };
  return rateAfterStart(command, frames);
}

double ffmpegDecodeRate(const std::string& first, const std::string& second,
                        int frames) {
  const auto command = [&](int count) {
    const std::string each =
        " -frames:v " + std::to_string(count) + " -f null -";
    return "ffmpeg -nostdin -loglevel error -i \"" + first + "\" -i \"" +
           second + "\" -map 0:v:0" + each + " -map 1:v:0" + each +
           " >/dev/null 2>&1";
  };
  return rateAfterStart(command, frames);
}

}  // namespace drs::bench
