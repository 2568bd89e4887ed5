// Text on POSIX systems (Linux, the BSDs, macOS): the console, the command
// line and the window system all take UTF-8 bytes as they come, so the
// program's text passes through unchanged; only the decoder is told to
// keep its own text to itself.

#include <cstdlib>

#include "platform/platform.h"

namespace drs {
namespace {

constexpr char kDecoderLogLevel[] = "OPENCV_FFMPEG_LOGLEVEL";
constexpr char kDecoderQuiet[] = "-8";  // FFmpeg's AV_LOG_QUIET
constexpr int kReplace = 1;

}  // namespace

void quietVideoDecoder() { setenv(kDecoderLogLevel, kDecoderQuiet, kReplace); }

void keepConsoleBytes() {}

std::vector<std::string> commandLineWords(int argc, const char* const* argv) {
  return {argv, argv + argc};
}

void showWindowTitle(const std::string& /*title*/) {}

}  // namespace drs
