// The decoder's frame threads ask for their pictures' memory themselves.
// Left to FFmpeg 5's hand-over, every request went through the thread that
// feeds the decoder, and under wine both sides ended waiting on each other
// now and then (the walk tests hung). A pool replaced while its frames are
// held gives each back to the system as it is dropped.

#include "reel/decoder_buffers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame/ffmpeg.h"
#include "reel/reader.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

// Enough frame threads for FFmpeg to decode frames side by side on any
// machine, whatever its cores.
constexpr int kFrameThreads = 4;
constexpr int kFrames = 30;

// Stands between the decoder and the get_buffer2 that giveBuffers gave it,
// noting the thread of every request.
struct Requests {
  int (*given)(AVCodecContext*, AVFrame*, int) = nullptr;
  void* givenOpaque = nullptr;
  std::mutex mutex;
  std::vector<std::thread::id> threads;

  static int noted(AVCodecContext* codec, AVFrame* frame, int flags) {
    auto* requests = static_cast<Requests*>(codec->opaque);
    const std::lock_guard<std::mutex> lock(requests->mutex);
    requests->threads.push_back(std::this_thread::get_id());
    // Each frame thread has a context of its own: this one is the caller's
    // alone while the lock is held.
    codec->opaque = requests->givenOpaque;
    const int got = requests->given(codec, frame, flags);
    codec->opaque = requests;
    return got;
  }
};

// Decodes the whole file on this thread with frame threads, as the reader
// does, and returns the frames it gave.
int decodeNoting(const std::string& path, Requests& requests) {
  ffmpeg::Input input = ffmpeg::openInput(path);
  if (!input || avformat_find_stream_info(input.get(), nullptr) < 0) return -1;
  const AVCodec* decoder = nullptr;
  const int stream =
      av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream < 0 || decoder == nullptr) return -1;
  // Before the codec: its frame threads ask the pool until it is freed.
  std::shared_ptr<DecoderBuffers> buffers;
  ffmpeg::Codec codec(avcodec_alloc_context3(decoder));
  avcodec_parameters_to_context(codec.get(), input->streams[stream]->codecpar);
  codec->thread_count = kFrameThreads;
  codec->thread_type = FF_THREAD_FRAME;
  buffers = giveBuffers(*codec);
  requests.given = codec->get_buffer2;
  requests.givenOpaque = codec->opaque;
  codec->get_buffer2 = &Requests::noted;
  codec->opaque = &requests;
  if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return -1;
  EXPECT_NE(codec->active_thread_type & FF_THREAD_FRAME, 0) << path;
  const ffmpeg::Packet packet(av_packet_alloc());
  const ffmpeg::Frame frame(av_frame_alloc());
  int frames = 0;
  bool fed = true;
  while (fed) {
    fed = av_read_frame(input.get(), packet.get()) >= 0;
    if (fed && packet->stream_index != stream) {
      av_packet_unref(packet.get());
      continue;
    }
    avcodec_send_packet(codec.get(), fed ? packet.get() : nullptr);
    av_packet_unref(packet.get());
    while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
      ++frames;
      av_frame_unref(frame.get());
    }
  }
  return frames;
}

// Both kinds of memory: the pools (H.264 with B-frames, the walk tests'
// hangers) and FFmpeg's own buffers, cleared (HuffYUV, coded frame by frame).
TEST(DecoderBuffers, AreAskedForByTheFrameThreadsThemselves) {
  const fixtures::TempDir dir;
  const std::string written = dir.file("written.avi");
  ASSERT_TRUE(fixtures::writeClip(
      written, {{160, 120}, kFrames, 25.0, fixtures::kFirstReel, "MJPG"}));
  struct Coding {
    const char* options;
    const char* name;
  };
  for (const Coding& coding :
       {Coding{"-c:v libx264 -bf 3 -pix_fmt yuv420p", "h264.mp4"},
        Coding{"-c:v huffyuv", "huffyuv.avi"}}) {
    const std::string path = dir.file(coding.name);
    std::string arguments = "-i " + written;
    arguments.append(" ").append(coding.options).append(" ").append(path);
    ASSERT_TRUE(fixtures::runFfmpeg(arguments));
    Requests requests;
    EXPECT_EQ(decodeNoting(path, requests),
              static_cast<int>(fixtures::ffprobeFrameWidths(path).size()))
        << path << ": every frame, as FFmpeg's own tool counts them";
    ASSERT_FALSE(requests.threads.empty()) << path;
    for (const std::thread::id thread : requests.threads)
      EXPECT_NE(thread, std::this_thread::get_id()) << path;
  }
}

constexpr std::size_t kBufferBytes = std::size_t{1} << 20U;

TEST(PagePool, KeepsWhatComesBackUntilRetiredThenGivesItBack) {
  std::shared_ptr<PagePool> pool = PagePool::make(kBufferBytes);
  AVBufferRef* first = pool->get();
  AVBufferRef* second = pool->get();
  AVBufferRef* third = pool->get();
  ASSERT_TRUE(first != nullptr && second != nullptr && third != nullptr);
  av_buffer_unref(&first);
  EXPECT_EQ(pool->mappedBytes(), 3 * kBufferBytes) << "kept for the next";
  first = pool->get();
  EXPECT_EQ(pool->mappedBytes(), 3 * kBufferBytes) << "the one kept, again";
  av_buffer_unref(&first);
  pool->retire();
  EXPECT_EQ(pool->mappedBytes(), 2 * kBufferBytes) << "the one kept, gone";
  av_buffer_unref(&second);
  EXPECT_EQ(pool->mappedBytes(), kBufferBytes) << "gone as it came back";
  // The last one out may outlive every other holder of the pool.
  const std::weak_ptr<PagePool> left = pool;
  pool.reset();
  EXPECT_FALSE(left.expired());
  av_buffer_unref(&third);
  EXPECT_TRUE(left.expired());
}

// Those that none of a span's requests took were kept beyond what the
// pictures out needed; the one taken again and again stays.
TEST(PagePool, GivesBackWhatStaysKeptThroughASpan) {
  const std::shared_ptr<PagePool> pool = PagePool::make(kBufferBytes);
  AVBufferRef* first = pool->get();
  AVBufferRef* second = pool->get();
  AVBufferRef* third = pool->get();
  av_buffer_unref(&first);
  av_buffer_unref(&second);
  av_buffer_unref(&third);
  for (std::size_t asked = 0; asked < 2 * PagePool::kGetsPerLook; ++asked) {
    AVBufferRef* again = pool->get();
    ASSERT_NE(again, nullptr);
    av_buffer_unref(&again);
  }
  EXPECT_EQ(pool->mappedBytes(), kBufferBytes);
}

// The process's resident memory; 0 where the system does not tell.
std::size_t residentBytes() {
  // In kilobytes, as the status file tells it, so that no call of the
  // system's own is needed for the page's size.
  std::ifstream status("/proc/self/status");
  constexpr std::size_t kKilobyte = 1024;
  for (std::string word; status >> word;) {
    std::size_t kilobytes = 0;
    if (word == "VmRSS:" && status >> kilobytes) return kilobytes * kKilobyte;
  }
  return 0;
}

// A rewind opens the decoder anew, with a new pool, while the frames held
// came from the old one; they are dropped one by one as new ones come, as
// the store drops them. FFmpeg's pools kept each dropped frame's memory
// until the last was dropped: a whole store's worth more at the peak.
TEST(DecoderBuffers, GiveDroppedFramesBackAfterARewind) {
  constexpr int kHeld = 40;
  constexpr std::size_t kFrameBytes = 1920 * 1080 * 3 / 2;
  // The new decoder's frames in flight and the allocator's own, far
  // below the frames held.
  constexpr std::size_t kMostGrowth = 16 * kFrameBytes;
  const fixtures::TempDir dir;
  const std::string path = dir.file("clip.mp4");
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-f lavfi -i testsrc2=size=1920x1080:rate=24 -t 3 -c:v libx264 "
      "-preset ultrafast -g 24 -pix_fmt yuv420p " +
      path));
  if (residentBytes() == 0) GTEST_SKIP() << "no resident memory here";
  ReaderOptions options;
  options.kind = ReaderKind::Ffmpeg;
  const std::unique_ptr<Reader> reader = openReader(path, options);
  ASSERT_NE(reader, nullptr);
  std::deque<Frame> held(kHeld);
  FrameRead read;
  for (Frame& frame : held) ASSERT_TRUE(reader->read(&frame, read));
  const std::size_t before = residentBytes();
  reader->rewind();
  std::size_t most = before;
  for (int next = 0; next < kHeld; ++next) {
    Frame frame;
    ASSERT_TRUE(reader->read(&frame, read));
    held.push_back(frame);
    held.pop_front();
    most = std::max(most, residentBytes());
  }
  EXPECT_LT(most - before, kMostGrowth)
      << "grew by " << (most - before) / kFrameBytes << " frames' worth";
}

}  // namespace
}  // namespace drs
