// FFmpeg's libraries as a reader: the file's own times place every frame
// (see FrameTimes), seeks go to the key frame before the frame wanted and
// decode forward to it, and colours are converted as the stream's tags
// say.

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "frame/colour.h"
#include "frame/ffmpeg.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "reel/capture.h"
#include "reel/decoder_buffers.h"
#include "reel/frame_times.h"
#include "reel/numbered.h"
#include "reel/reader.h"
#include "reel/stream_length.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
}

namespace drs {
namespace {

// Why a file did not open, where FFmpeg's own words do not say it.
constexpr char kNoVideoStream[] = "no video stream in it";
constexpr char kNoDecoder[] = "no decoder here for its video's codec";
constexpr char kNotAVideo[] = "not a video";
// The most frames a decoder keeps to refer to at 2160p (H.264 and HEVC at
// level 5 allow six), and the one waiting to be handed out.
constexpr int kReferenceFrames = 7;
// What each of a decoder's frame threads holds, in frames of the video:
// the frame it decodes and tables of its own about as large (measured,
// H.264 at 1080p and 2160p and HEVC 10-bit at 2160p: 1.6 to 2.3).
constexpr int kFramesPerThread = 2;
// Frames read between two returns of the heaps' free pages to the system:
// the packets and the decoder's own blocks of each frame leave pages free
// in their middle, some 10 MiB of them in 10 s of a 1080p pair.
constexpr int kFramesBetweenTrims = 120;

// The turn that shows the stream's frames upright, as FFmpeg's own tool
// turns them: its display matrix gives the angle counter-clockwise.
int turnOf(const AVStream& stream) {
  const auto* matrix = reinterpret_cast<const std::int32_t*>(
      av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
  if (matrix == nullptr) return kNoTurn;
  const double angle = av_display_rotation_get(matrix);
  if (std::isnan(angle)) return kNoTurn;
  return turnForAngle(angle);
}

double rateOf(const AVStream& stream) {
  for (const AVRational rate : {stream.avg_frame_rate, stream.r_frame_rate}) {
    if (rate.num > 0 && rate.den > 0) return av_q2d(rate);
  }
  return 0.0;
}

// As the file's header tells it: the stream's own count, else its length
// at its rate, else the container's.
double countOf(const AVFormatContext& input, const AVStream& stream,
               const std::string& path) {
  if (stream.nb_frames > 0) return static_cast<double>(stream.nb_frames);
  const double fps = rateOf(stream);
  if (!(fps > 0.0)) return 0.0;
  if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
    return std::round(static_cast<double>(stream.duration) *
                      av_q2d(stream.time_base) * fps);
  if (const std::optional<double> seconds = videoStreamSeconds(path))
    return std::round(*seconds * fps);
  if (input.duration != AV_NOPTS_VALUE && input.duration > 0)
    return std::round(static_cast<double>(input.duration) / AV_TIME_BASE * fps);
  return 0.0;
}

// The demuxer and the decoder of one opening of the file.
struct Opened {
  Opened() = default;
  Opened(const Opened&) = delete;
  Opened(Opened&&) noexcept = default;
  Opened& operator=(const Opened&) = delete;
  // The decoder goes first, as it does when destroyed: its frame threads
  // go on decoding between our calls and ask its pool for memory until
  // it is freed, where a member-by-member move would free the pool first.
  Opened& operator=(Opened&& other) noexcept {
    codec.reset();
    input = std::move(other.input);
    buffers = std::move(other.buffers);
    codec = std::move(other.codec);
    stream = other.stream;
    return *this;
  }
  ~Opened() = default;

  ffmpeg::Input input;
  // Before the codec, which takes its pictures' memory from it to the end.
  std::shared_ptr<DecoderBuffers> buffers;
  ffmpeg::Codec codec;
  int stream = -1;
};

// The video stream's decoder, opened; nothing where it does not open,
// with the reason in `why`, in FFmpeg's words where it gives one.
bool openDecoder(Opened& opened, const AVCodec& decoder, int threads,
                 bool glance, std::shared_ptr<DecoderBuffers> earlier,
                 std::string& why) {
  opened.codec.reset(avcodec_alloc_context3(&decoder));
  if (!opened.codec) return false;
  const AVStream& stream = *opened.input->streams[opened.stream];
  const int copied =
      avcodec_parameters_to_context(opened.codec.get(), stream.codecpar);
  if (copied < 0) {
    why = ffmpeg::errorText(copied);
    return false;
  }
  opened.codec->thread_count = threads;
  opened.codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  opened.codec->pkt_timebase = stream.time_base;
  if (glance) {
    // FFmpeg's own pool: a glance keeps no picture, and pages of their own
    // for every picture would cost the system's clearing of each anew.
    opened.codec->skip_loop_filter = AVDISCARD_ALL;
    opened.codec->flags2 |= AV_CODEC_FLAG2_FAST;
  } else {
    opened.buffers = giveBuffers(*opened.codec, std::move(earlier));
  }
  const int started = avcodec_open2(opened.codec.get(), &decoder, nullptr);
  if (started < 0) why = ffmpeg::errorText(started);
  return started >= 0;
}

// `earlier`, the pool of an opening this one replaces, serves on.
std::optional<Opened> openStream(
    const std::string& path, int threads, bool glance, std::string& why,
    std::shared_ptr<DecoderBuffers> earlier = nullptr) {
  Opened opened;
  opened.input = ffmpeg::openInput(path, &why);
  if (!opened.input) return std::nullopt;
  const int probed = avformat_find_stream_info(opened.input.get(), nullptr);
  if (probed < 0) {
    why = ffmpeg::errorText(probed);
    return std::nullopt;
  }
  const AVCodec* decoder = nullptr;
  opened.stream = av_find_best_stream(opened.input.get(), AVMEDIA_TYPE_VIDEO,
                                      -1, -1, &decoder, 0);
  if (opened.stream == AVERROR_STREAM_NOT_FOUND) why = kNoVideoStream;
  if (opened.stream == AVERROR_DECODER_NOT_FOUND) why = kNoDecoder;
  if (opened.stream < 0 || decoder == nullptr) return std::nullopt;
  if (!openDecoder(opened, *decoder, threads, glance, std::move(earlier), why))
    return std::nullopt;
  return opened;
}

class FfmpegReader final : public Reader {
 public:
  FfmpegReader(std::string path, int threads, bool glance)
      : path_(std::move(path)), threads_(threads), glance_(glance) {}

  bool open(const ReaderOptions& options, std::string& why) {
    std::optional<Opened> opened = openStream(path_, threads_, glance_, why);
    if (!opened || !packet_ || !frame_) return false;
    opened_ = std::move(*opened);
    const AVStream& stream = *opened_.input->streams[opened_.stream];
    timeBase_ = stream.time_base;
    startTime_ = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    framesPerSecond_ = rateOf(stream);
    frameCount_ = countOf(*opened_.input, stream, path_);
    turn_ = turnOf(stream);
    times_ = std::make_shared<FrameTimes>(
        path_, opened_.stream, av_q2d(timeBase_), options.lengthKnown);
    return true;
  }

  bool read(Frame* frame, FrameRead& read) override {
    for (;;) {
      if (!decodeNext()) return false;
      const bool placed = place(read);
      if (placed && frame != nullptr) keep(*frame);
      av_frame_unref(frame_.get());
      if (++sinceTrim_ >= kFramesBetweenTrims) {
        sinceTrim_ = 0;
        giveFreedHeapBack();
      }
      if (placed) return true;
    }
  }

  bool seek(FrameIndex target) override {
    const std::optional<SeekPoint> point = times_->seekPoint(target);
    if (!point) {
      // Past the last frame the next read ends the video; a stream that
      // does not time its frames cannot be sought by them.
      if (!times_->timed()) return false;
      ended_ = true;
      return true;
    }
    ended_ = false;
    from_ = point->frameTime;
    if (!point->keyTime || !seekToKey(*point->keyTime)) reopen();
    return true;
  }

  void rewind() override {
    reopen();
    from_.reset();
  }

  [[nodiscard]] double framesPerSecond() const override {
    return framesPerSecond_;
  }
  [[nodiscard]] double frameCount() const override { return frameCount_; }
  [[nodiscard]] bool exact() const override { return times_->timed(); }
  [[nodiscard]] const std::string& format() const override { return format_; }
  [[nodiscard]] int framesInFlight() const override {
    const AVCodecContext& decoder = *opened_.codec;
    const bool threaded = (decoder.active_thread_type & FF_THREAD_FRAME) != 0;
    return (threaded ? kFramesPerThread * decoder.thread_count : 1) +
           kReferenceFrames;
  }
  [[nodiscard]] std::shared_ptr<const FrameTimes> times() const override {
    return times_;
  }

 private:
  AVCodecContext& codec() { return *opened_.codec; }

  void reopen() {
    key_.reset();
    draining_ = false;
    ended_ = false;
    std::string ignored;
    if (std::optional<Opened> opened =
            openStream(path_, threads_, glance_, ignored, opened_.buffers))
      opened_ = std::move(*opened);
    else
      ended_ = true;
    giveFreedHeapBack();
  }

  bool seekToKey(std::int64_t keyTime) {
    if (av_seek_frame(opened_.input.get(), opened_.stream, keyTime,
                      AVSEEK_FLAG_BACKWARD) < 0)
      return false;
    avcodec_flush_buffers(&codec());
    draining_ = false;
    key_ = keyTime;
    return true;
  }

  // The next packet of the stream into the decoder; after a seek, packets
  // before the key frame sought are passed over, so that no frame is
  // decoded from a picture it does not have. A seek that landed past that
  // key frame decodes from the start instead.
  void feedDecoder() {
    for (;;) {
      if (av_read_frame(opened_.input.get(), packet_.get()) < 0) {
        if (key_) {
          reopen();
          continue;
        }
        avcodec_send_packet(&codec(), nullptr);
        draining_ = true;
        return;
      }
      const bool ours = packet_->stream_index == opened_.stream;
      if (ours && key_ && !atKey()) {
        const bool past = (packet_->flags & AV_PKT_FLAG_KEY) != 0 &&
                          packet_->pts != AV_NOPTS_VALUE &&
                          packet_->pts > *key_;
        av_packet_unref(packet_.get());
        if (past) reopen();
        continue;
      }
      if (ours) {
        key_.reset();
        // A damaged packet the decoder rejects loses its frame; the
        // frames after it still place by their times.
        avcodec_send_packet(&codec(), packet_.get());
      }
      av_packet_unref(packet_.get());
      if (ours) return;
    }
  }

  [[nodiscard]] bool atKey() const {
    return (packet_->flags & AV_PKT_FLAG_KEY) != 0 && packet_->pts == *key_;
  }

  // The next frame out of the decoder. One that fails to decode is passed
  // over: the decoder tells of it once and goes on.
  bool decodeNext() {
    while (!ended_) {
      const int got = avcodec_receive_frame(&codec(), frame_.get());
      if (got == 0) {
        if (opened_.buffers) opened_.buffers->received();
        return true;
      }
      const bool wantsInput = got == AVERROR(EAGAIN);
      if (got == AVERROR_EOF || (draining_ && wantsInput)) ended_ = true;
      if (wantsInput && !ended_) feedDecoder();
    }
    return false;
  }

  // Where the frame decoded stands, by its time where the stream times
  // its frames; false for a frame to pass over: one before the frame a
  // seek is for, or one with a time that no packet of the stream has.
  bool place(FrameRead& read) {
    std::int64_t time = frame_->pts;
    if (time == AV_NOPTS_VALUE) time = frame_->best_effort_timestamp;
    read.index = kIndexUnknown;
    read.timeMs = 0.0;
    if (time != AV_NOPTS_VALUE) {
      read.timeMs = static_cast<double>(time - startTime_) * av_q2d(timeBase_) *
                    kMsPerSecond;
    }
    if (!times_->timed()) return true;
    if (time == AV_NOPTS_VALUE || (from_ && time < *from_)) return false;
    const std::optional<FrameIndex> index = times_->indexOf(time);
    if (!index) return !times_->timed();
    read.index = *index;
    from_.reset();
    return true;
  }

  void keep(Frame& frame) {
    frame = Frame::fromDecoded(*frame_, turn_);
    if (frame.tags() == tags_) return;
    tags_ = frame.tags();
    format_ = describe(tags_);
  }

  std::string path_;
  int threads_;
  bool glance_;
  Opened opened_;
  ffmpeg::Packet packet_{av_packet_alloc()};
  ffmpeg::Frame frame_{av_frame_alloc()};
  std::shared_ptr<FrameTimes> times_;
  AVRational timeBase_{1, 1};
  std::int64_t startTime_ = 0;
  double framesPerSecond_ = 0.0;
  double frameCount_ = 0.0;
  int turn_ = kNoTurn;
  ColourTags tags_;  // of the frame read last
  std::string format_;
  int sinceTrim_ = 0;  // frames decoded since the heaps were last trimmed
  // After a seek: the key frame it went to, until its packet comes, and
  // the time of the frame it is for, until that frame is decoded.
  std::optional<std::int64_t> key_;
  std::optional<std::int64_t> from_;
  bool draining_ = false;  // the file is read to its end
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<Reader> openFfmpegReader(const std::string& path,
                                         const ReaderOptions& options,
                                         std::string* why) {
  auto reader = std::make_unique<FfmpegReader>(path, options.decoderThreads,
                                               options.glance);
  std::string reason = kNotAVideo;
  const bool opened = reader->open(options, reason);
  if (why != nullptr) *why = reason;
  if (!opened) return nullptr;
  return numberedByTimes(std::move(reader));
}

}  // namespace drs
