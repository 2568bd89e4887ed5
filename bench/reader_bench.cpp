// Whether a reader of our own would pay for 2160p 10-bit video: the
// library's capture converts each whole frame to 8-bit BGR on its one
// thread, where a reader on the FFmpeg libraries could keep each frame as
// decoded and convert only the rectangle on screen, at the size shown, on
// several threads. This prototype does that (decoding with the decoder's
// own threads, converting with swscale's), and the benchmark reports its
// rate beside the capture's on the same file and cores, and what a frame
// costs in memory each way. It is a measurement only: the program has no
// such reader.
//
// build/bench/dualreelscope_reader_bench runs it on all cores and on two
// (taskset -c 0,1). It needs the ffmpeg command with libx265 to write its
// clip (2 s of 2160p60 HEVC, 10 bits).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <opencv2/videoio.hpp>
#include <string>
#include <thread>

#include "bench/common.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kBgrBytes = 3.0;
// 10-bit 4:2:0 as decoded: two bytes a sample, half a sample of chroma
// for each of luma.
constexpr double kYuv10Bytes = 2.0 * 1.5;

struct Shown {
  const char* name;
  cv::Rect rectangle;  // of the frame, on screen
  cv::Size size;       // on screen
};

// Whole at full size, as the store keeps frames now; as a side-by-side
// pair on a 3840-pixel screen shows each video: whole, at half size, and
// zoomed 2x about the centre, at the same size.
const Shown kWhole{
    "whole frame at 1920x1080", {0, 0, kWidth, kHeight}, {1920, 1080}};
const Shown kFull{
    "whole frame at 3840x2160", {0, 0, kWidth, kHeight}, {kWidth, kHeight}};
const Shown kZoomed{"zoom 2, 1920x1080 of it at 1920x1080",
                    {960, 540, 1920, 1080},
                    {1920, 1080}};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// Frames a second that the library's capture reads, each converted whole.
double captureRate(const std::string& path) {
  cv::VideoCapture capture(path, cv::CAP_FFMPEG);
  cv::Mat frame;
  int frames = 0;
  const auto start = std::chrono::steady_clock::now();
  while (capture.read(frame)) ++frames;
  return frames / secondsSince(start);
}

struct CloseInput {
  void operator()(AVFormatContext* input) const {
    avformat_close_input(&input);
  }
};
struct FreeCodec {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FreeFrame {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct FreePacket {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FreeScaler {
  void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
using Frame = std::unique_ptr<AVFrame, FreeFrame>;

// The prototype: decodes every frame and converts the shown rectangle of
// each, at the size shown, on `threads` threads; frames a second, or 0.
struct Prototype {
  std::unique_ptr<AVFormatContext, CloseInput> input;
  std::unique_ptr<AVCodecContext, FreeCodec> codec;
  std::unique_ptr<SwsContext, FreeScaler> scaler;
  int stream = -1;
};

bool openPrototype(Prototype& p, const std::string& path) {
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0)
    return false;
  p.input.reset(input);
  if (avformat_find_stream_info(input, nullptr) < 0) return false;
  const AVCodec* decoder = nullptr;
  p.stream =
      av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (p.stream < 0 || decoder == nullptr) return false;
  p.codec.reset(avcodec_alloc_context3(decoder));
  if (!p.codec) return false;
  avcodec_parameters_to_context(p.codec.get(),
                                input->streams[p.stream]->codecpar);
  p.codec->thread_count = 0;  // the decoder's own choice: one per core
  return avcodec_open2(p.codec.get(), decoder, nullptr) >= 0;
}

bool makeScaler(Prototype& p, const AVFrame& frame, const Shown& shown,
                int threads) {
  SwsContext* scaler = sws_alloc_context();
  if (scaler == nullptr) return false;
  p.scaler.reset(scaler);
  av_opt_set_int(scaler, "srcw", shown.rectangle.width, 0);
  av_opt_set_int(scaler, "srch", shown.rectangle.height, 0);
  av_opt_set_int(scaler, "src_format", frame.format, 0);
  av_opt_set_int(scaler, "dstw", shown.size.width, 0);
  av_opt_set_int(scaler, "dsth", shown.size.height, 0);
  av_opt_set_int(scaler, "dst_format", AV_PIX_FMT_BGR24, 0);
  av_opt_set_int(scaler, "sws_flags", SWS_BILINEAR, 0);
  av_opt_set_int(scaler, "threads", threads, 0);
  return sws_init_context(scaler, nullptr, nullptr) >= 0;
}

// The shown rectangle of a decoded frame, converted at the shown size.
bool convertShown(Prototype& p, const AVFrame& decoded, const Shown& shown,
                  int threads, AVFrame& picture) {
  const Frame view(av_frame_clone(&decoded));
  if (!view) return false;
  view->crop_left = static_cast<size_t>(shown.rectangle.x);
  view->crop_top = static_cast<size_t>(shown.rectangle.y);
  view->crop_right =
      static_cast<size_t>(decoded.width - shown.rectangle.br().x);
  view->crop_bottom =
      static_cast<size_t>(decoded.height - shown.rectangle.br().y);
  if (av_frame_apply_cropping(view.get(), AV_FRAME_CROP_UNALIGNED) < 0)
    return false;
  if (!p.scaler && !makeScaler(p, *view, shown, threads)) return false;
  av_frame_unref(&picture);
  return sws_scale_frame(p.scaler.get(), &picture, view.get()) >= 0;
}

double prototypeRate(const std::string& path, const Shown& shown, int threads) {
  Prototype p;
  if (!openPrototype(p, path)) return 0.0;
  const std::unique_ptr<AVPacket, FreePacket> packet(av_packet_alloc());
  const Frame decoded(av_frame_alloc());
  const Frame picture(av_frame_alloc());
  int frames = 0;
  const auto start = std::chrono::steady_clock::now();
  bool flushing = false;
  for (;;) {
    if (!flushing) {
      if (av_read_frame(p.input.get(), packet.get()) < 0) {
        flushing = true;
        avcodec_send_packet(p.codec.get(), nullptr);
      } else {
        const bool ours = packet->stream_index == p.stream;
        if (ours) avcodec_send_packet(p.codec.get(), packet.get());
        av_packet_unref(packet.get());
        if (!ours) continue;
      }
    }
    int got = 0;
    while ((got = avcodec_receive_frame(p.codec.get(), decoded.get())) >= 0) {
      if (!convertShown(p, *decoded, shown, threads, *picture)) return 0.0;
      ++frames;
    }
    if (got == AVERROR_EOF) break;
  }
  return frames / secondsSince(start);
}

int runCase(const std::string& path) {
  const int threads =
      std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  const double capture = captureRate(path);
  std::printf("  %-49s %6.1f frames/s\n", "the capture (each whole, to BGR)",
              capture);
  for (const Shown& shown : {kFull, kWhole, kZoomed}) {
    const double rate = prototypeRate(path, shown, threads);
    std::printf("  prototype, %-38s %6.1f frames/s (%.2f of the capture)\n",
                shown.name, rate, capture > 0.0 ? rate / capture : 0.0);
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--case") return runCase(argv[2]);
  drs::fixtures::TempDir dir;
  const std::string path = dir.file("hevc10.mp4");
  if (!drs::fixtures::runFfmpeg(
          "-f lavfi -i testsrc2=size=3840x2160:rate=60 -t 2 -c:v libx265 "
          "-preset ultrafast -pix_fmt yuv420p10le "
          "-x265-params log-level=error " +
          path)) {
    std::printf("the clip could not be written: ffmpeg with libx265?\n");
    return 1;
  }
  const double pixels = static_cast<double>(kWidth) * kHeight;
  std::printf(
      "2160p60 HEVC, 10 bits; a frame kept: %.1f MiB as 8-bit BGR (the "
      "capture's), %.1f MiB as decoded (the prototype's)\n",
      pixels * kBgrBytes / kMiB, pixels * kYuv10Bytes / kMiB);
  for (const char* cores : drs::bench::coreSets()) {
    std::printf("%s:\n", cores[0] != '\0' ? "two cores" : "all cores");
    std::fflush(stdout);
    const std::string command =
        std::string(cores) + "\"" + argv[0] + "\" --case \"" + path + "\"";
    if (std::system(command.c_str()) != 0) std::printf("  failed\n");
  }
  return 0;
}
