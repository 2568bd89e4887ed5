// The program's two readers against each other, and the pass over a
// file's packets that times every frame.
//
// Reading: a 2160p60 HEVC 10-bit clip and a 1080p H.264 one, every frame
// read and converted whole to BGR, by FFmpeg's libraries as the program
// reads them (the decoder's threads sized as for one of two videos) and by
// the vision library's capture, on each set of cores: frames a second and
// the ratio of the two.
//
// The pass: a one-hour 1080p H.264 stream (a generated minute, its packets
// copied sixty times over) in MP4, Matroska and MPEG-TS, timed from the
// start of the pass to the length told: milliseconds, and how many times
// faster than the video plays.
//
// build/bench/dualreelscope_reader_bench [--cores LIST]... runs on all
// cores and on the first two the process may run on, or on each LIST
// given (as taskset -c takes it). It needs the ffmpeg command with libx264
// and libx265.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "bench/common.h"
#include "frame/ffmpeg.h"
#include "reel/frame_times.h"
#include "reel/reader.h"
#include "reel/reel.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace {

constexpr double kHourSeconds = 3600.0;
constexpr int kCopies = 60;  // a minute, sixty times over

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// Every frame read and converted whole; frames a second.
double readingRate(const std::string& path, drs::ReaderKind kind) {
  const auto start = std::chrono::steady_clock::now();
  const int frames = drs::bench::readEveryFrame(path, kind);
  return frames / secondsSince(start);
}

int readCase(const std::string& path) {
  const double ours = readingRate(path, drs::ReaderKind::Ffmpeg);
  const double capture = readingRate(path, drs::ReaderKind::Capture);
  std::printf(
      "  FFmpeg's libraries %7.1f frames/s, the capture %7.1f: %.2f "
      "of it (%d decoder threads)\n",
      ours, capture, capture > 0.0 ? ours / capture : 0.0,
      drs::decoderThreadsPerVideo());
  std::fflush(stdout);
  return 0;
}

// From the start of the pass to the length it tells.
int passCase(const std::string& path) {
  const drs::ffmpeg::Input input = drs::ffmpeg::openInput(path);
  if (!input || avformat_find_stream_info(input.get(), nullptr) < 0) return 1;
  const double secondsPerTick = av_q2d(input->streams[0]->time_base);
  std::promise<drs::FrameIndex> told;
  const auto start = std::chrono::steady_clock::now();
  const drs::FrameTimes times(
      path, 0, secondsPerTick,
      [&told](drs::FrameIndex length) { told.set_value(length); });
  const drs::FrameIndex length = told.get_future().get();
  const double seconds = secondsSince(start);
  constexpr double kBitsPerByte = 8.0;
  constexpr double kMega = 1e6;
  const double megabits =
      static_cast<double>(std::filesystem::file_size(path)) * kBitsPerByte /
      kMega;
  std::printf(
      "  %-10s (%4.1f Mbit/s) %7.0f ms for %lld frames, %6.0f times "
      "real time\n",
      path.substr(path.find_last_of('/') + 1).c_str(), megabits / kHourSeconds,
      seconds * 1e3, static_cast<long long>(length), kHourSeconds / seconds);
  std::fflush(stdout);
  return 0;
}

bool writeClips(const drs::fixtures::TempDir& dir, std::string& hevc,
                std::string& h264, std::vector<std::string>& hour) {
  hevc = dir.file("hevc10.mp4");
  h264 = dir.file("h264.mp4");
  const std::string minute = dir.file("minute.mp4");
  if (!drs::fixtures::runFfmpeg(
          "-f lavfi -i testsrc2=size=3840x2160:rate=60 -t 2 -c:v libx265 "
          "-preset ultrafast -pix_fmt yuv420p10le "
          "-x265-params log-level=error " +
          hevc) ||
      !drs::fixtures::runFfmpeg(
          "-f lavfi -i testsrc2=size=1920x1080:rate=30 -t 10 -c:v libx264 "
          "-preset veryfast -pix_fmt yuv420p " +
          h264) ||
      !drs::fixtures::runFfmpeg(
          "-f lavfi -i testsrc2=size=1920x1080:rate=30 -t 60 -c:v libx264 "
          "-preset ultrafast -g 60 -pix_fmt yuv420p " +
          minute)) {
    return false;
  }
  for (const char* container : {"mp4", "mkv", "ts"}) {
    hour.push_back(dir.file(std::string("hour.") + container));
    if (!drs::fixtures::runFfmpeg("-stream_loop " +
                                  std::to_string(kCopies - 1) + " -i " +
                                  minute + " -c copy " + hour.back()))
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--read") return readCase(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--pass") return passCase(argv[2]);
  drs::fixtures::TempDir dir;
  std::string hevc;
  std::string h264;
  std::vector<std::string> hour;
  if (!writeClips(dir, hevc, h264, hour)) {
    std::printf(
        "the clips could not be written: ffmpeg with libx264 and "
        "libx265?\n");
    return 1;
  }
  for (const std::string& cores : drs::bench::coreSets(argc, argv)) {
    std::printf("%s:\n", drs::bench::coresName(cores).c_str());
    std::fflush(stdout);
    const auto run = [&](const char* mode, const std::string& path) {
      std::fflush(stdout);
      const std::string command =
          cores + "\"" + argv[0] + "\" " + mode + " \"" + path + "\"";
      if (std::system(command.c_str()) != 0) std::printf("  failed\n");
    };
    std::printf(" 2160p60 HEVC 10 bits, read whole:\n");
    run("--read", hevc);
    std::printf(" 1080p30 H.264, read whole:\n");
    run("--read", h264);
    std::printf(" the pass over one hour of 1080p30 H.264:\n");
    for (const std::string& path : hour) run("--pass", path);
  }
  return 0;
}
