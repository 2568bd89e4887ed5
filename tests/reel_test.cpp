#include "reel/reel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <opencv2/videoio.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "player/intent.h"
#include "reel/reader.h"
#include "tests/decoded.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

using fixtures::ClipSpec;
using fixtures::kFirstReel;
using fixtures::kSecondReel;
using testing::kCaptureReader;
using testing::kFfmpegReader;
using testing::ReaderCase;

constexpr std::size_t kRoomy = std::size_t{64} << 20U;  // every frame fits

// Every frame of a clip as the reader gives them from its start.
std::vector<cv::Mat> decodeFromStart(const std::string& path, ReaderKind kind) {
  return testing::decodeFromStart(path, kind).frames;
}

std::string caseName(const std::string& name, const ReaderCase& reader) {
  return name + "_" + reader.name;
}

using testing::pictureOf;

bool same(const Frame& a, const cv::Mat& b) {
  return samePicture(pictureOf(a), b);
}
bool same(const Frame& a, const Frame& b) { return samePicture(a, b); }

struct KindOfClip {
  const char* name;
  const char* file;
  const char* fourcc;
  ReaderCase reader;
  bool seeksExact;
};

// One clip whose seeks land where they say, one (MPEG-2 in a transport
// stream) whose seeks through the capture land a key frame interval
// later; FFmpeg's libraries seek both by the frames' own times.
const std::vector<KindOfClip> kKinds = {
    {"MJPEG in AVI", "clip.avi", "MJPG", kFfmpegReader, true},
    {"MPEG-2 in TS", "clip.ts", "mpg2", kFfmpegReader, true},
    {"MJPEG in AVI", "clip.avi", "MJPG", kCaptureReader, true},
    {"MPEG-2 in TS", "clip.ts", "mpg2", kCaptureReader, false},
};

void PrintTo(const KindOfClip& kind, std::ostream* out) {
  *out << kind.name << " through the " << kind.reader.name;
}

class ReelKinds : public ::testing::TestWithParam<KindOfClip> {
 protected:
  void SetUp() override {
    path = dir.file(GetParam().file);
    ASSERT_TRUE(fixtures::writeClip(
        path, {{160, 120}, kFrames, 25.0, kFirstReel, GetParam().fourcc}));
    reference = decodeFromStart(path, kind());
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(kFrames));
  }
  static ReaderKind kind() { return GetParam().reader.kind; }
  static constexpr int kFrames = 120;
  fixtures::TempDir dir;
  std::string path;
  std::vector<cv::Mat> reference;
};

// Frames asked for in a random order, far jumps and near steps mixed, each
// exactly the frame that decoding from the start gives; a store too small
// for the clip, so that most jumps miss. Gives the reel's counters after.
ReelCounters expectServedInAnyOrder(const std::string& path,
                                    const std::vector<cv::Mat>& reference,
                                    ReaderKind kind) {
  Reel reel;
  const std::size_t frameBytes = reference[0].total() * reference[0].elemSize();
  EXPECT_TRUE(reel.open(path, 20 * frameBytes, kind));
  const auto frames = static_cast<FrameIndex>(reference.size());
  std::mt19937 random(7);
  FrameIndex index = 0;
  for (int ask = 0; ask < 150; ++ask) {
    const int move = static_cast<int>(random() % 9);
    if (move < 3) {
      index = static_cast<FrameIndex>(random() % frames);
    } else {
      index = std::clamp<FrameIndex>(index + move - 5, 0, frames - 1);
    }
    reel.request(index);
    const std::optional<StoredFrame> frame = reel.take(index);
    EXPECT_TRUE(frame) << index;
    if (!frame) break;
    EXPECT_TRUE(same(frame->picture, reference[index]))
        << "frame " << index << " shows "
        << fixtures::shownIndex(pictureOf(frame->picture), kFirstReel);
    reel.steer(index, ask % 2 == 0);
  }
  EXPECT_FALSE(reel.take(frames)) << "no frame past the end";
  EXPECT_EQ(reel.counters().length, frames);
  EXPECT_LE(reel.counters().bytes, 20 * frameBytes);
  return reel.counters();
}

TEST_P(ReelKinds, ServesEachFrameExactlyInAnyOrder) {
  const ReelCounters counters = expectServedInAnyOrder(path, reference, kind());
  EXPECT_EQ(counters.seeksExact, GetParam().seeksExact);
}

// While paused, the reel fills in the frames behind the one on screen, so
// that stepping back needs no decoding. (Where a seek on the way is caught
// landing elsewhere, what earlier seeks gave is decoded anew: hence the
// wait for the reel to settle, not for the frames one by one.)
TEST_P(ReelKinds, FillsInBehindWhilePaused) {
  Reel reel;
  ASSERT_TRUE(reel.open(path, kRoomy, kind()));
  reel.request(100);
  ASSERT_TRUE(reel.take(100));
  reel.steer(100, false);
  ASSERT_TRUE(reel.waitSettled(20000.0));
  for (FrameIndex index = 100; index >= 40; --index) {
    EXPECT_TRUE(reel.waitFor(index, 0.0)) << "held: " << index;
    const std::optional<StoredFrame> frame = reel.take(index);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(same(frame->picture, reference[index])) << index;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReelKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) {
                           return caseName(info.param.fourcc,
                                           info.param.reader);
                         });

// The threads of this process now, where the system tells them.
std::optional<std::size_t> threadsRunning() {
  const std::filesystem::path tasks("/proc/self/task");
  std::error_code error;
  if (!std::filesystem::is_directory(tasks, error)) return std::nullopt;
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    (void)task;
    ++count;
  }
  return count;
}

// The threads of this process once those that have ended are gone from the
// system's list. A joined thread is woken before the kernel has removed its
// task, so for a moment after a join the list may still hold it.
std::optional<std::size_t> threadsRunningOnceEndedAreGone(
    std::size_t expected) {
  // Removal takes microseconds; this only bounds a thread that never ends.
  constexpr auto kLongestRemoval = std::chrono::seconds(10);
  // Short beside the test's own time, long beside a removal.
  constexpr auto kPoll = std::chrono::milliseconds(1);
  const auto deadline = std::chrono::steady_clock::now() + kLongestRemoval;
  std::optional<std::size_t> count = threadsRunning();
  while (count && *count > expected &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPoll);
    count = threadsRunning();
  }
  return count;
}

// A reel destroyed while its thread decodes a chunk waits for the frame
// under way and ends cleanly, with every thread it started, its reader's
// and its decoder's among them (the sanitizers tell of the rest).
// Held until the first pair is on screen, a reel decodes its first frame
// and the frames asked for, and nothing ahead of them: those would take
// the cores from the other video's first frame and from the first
// picture. Let go, it fills ahead as before.
TEST(Reel, HeldDecodesOnlyWhatIsAskedForUntilLetGo) {
  fixtures::TempDir dir;
  const std::string path = dir.file("clip.avi");
  ASSERT_TRUE(fixtures::writeClip(path, {{320, 240}, 40, 25.0, kFirstReel}));
  constexpr double kSettleMs = 20000.0;
  constexpr FrameIndex kAsked = 5;
  Reel reel;
  reel.holdAhead();
  ASSERT_TRUE(reel.open(path, kRoomy));
  ASSERT_TRUE(reel.waitSettled(kSettleMs));
  EXPECT_EQ(reel.counters().reach, 1);
  reel.request(kAsked);
  ASSERT_TRUE(reel.waitFor(kAsked, kSettleMs));
  reel.steer(kAsked, true);
  ASSERT_TRUE(reel.waitSettled(kSettleMs));
  EXPECT_EQ(reel.counters().reach, kAsked + 1);
  reel.goAhead();
  ASSERT_TRUE(reel.waitSettled(kSettleMs));
  EXPECT_GT(reel.counters().reach, kAsked + 1);
  EXPECT_TRUE(reel.peek(kAsked + 1));
}

TEST(Reel, EndsWhileDecoding) {
  fixtures::TempDir dir;
  const std::string path = dir.file("clip.avi");
  ASSERT_TRUE(fixtures::writeClip(path, {{640, 480}, 200, 25.0, kFirstReel}));
  // A thread started and ended first: a sanitizer's runtime starts a
  // thread of its own with the process's first.
  std::thread([] {}).join();
  const std::optional<std::size_t> before = threadsRunning();
  for (const ReaderCase& reader : {kFfmpegReader, kCaptureReader}) {
    for (const bool playing : {true, false}) {
      {
        Reel reel;
        ASSERT_TRUE(reel.open(path, kRoomy, reader.kind));
        reel.request(150);
        reel.steer(150, playing);
      }
      if (before) {
        EXPECT_EQ(threadsRunningOnceEndedAreGone(*before), before)
            << reader.name;
      }
    }
  }
}

// Every frame the reel serves, in order, up to its end.
std::vector<StoredFrame> playThrough(const std::string& path, ReaderKind kind) {
  Reel reel;
  EXPECT_TRUE(reel.open(path, kRoomy, kind));
  std::vector<StoredFrame> frames;
  for (FrameIndex index = 0;; ++index) {
    reel.steer(index, true);
    std::optional<StoredFrame> frame = reel.take(index);
    if (!frame) return frames;
    frames.push_back(*frame);
  }
}

struct Damage {
  const char* name;
  const char* fourcc;
  const char* file;
  // Rewritten by the ffmpeg tool with these options, or as written.
  const char* remux;
  ReaderCase reader;
  // Whether the container gives each frame its time, so that the frames
  // after the damage keep their own indices; an AVI file as written here
  // counts its frames on, and ffmpeg itself numbers them on.
  bool timed;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedReel : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    const std::string written =
        dir.file(std::string("written.") +
                 (std::string(GetParam().fourcc) == "avc1" ? "mp4" : "avi"));
    ASSERT_TRUE(fixtures::writeClip(
        written, {{160, 120}, kFrames, 25.0, kFirstReel, GetParam().fourcc}));
    path = dir.file(GetParam().file);
    if (*GetParam().remux != '\0') {
      ASSERT_TRUE(fixtures::runFfmpeg("-i " + written + " -c copy " +
                                      GetParam().remux + " " + path));
    } else {
      path = written;
    }
    size = std::filesystem::file_size(path);
  }
  static constexpr int kFrames = 100;
  fixtures::TempDir dir;
  std::string path;
  std::uintmax_t size = 0;
};

// A run of damaged bytes in the middle is passed over: playback goes on to
// the last frame, and a frame lost to the damage shows the one before it,
// never a picture that was not decoded. (Frames decoded from damaged ones
// show what the decoder makes of them, as ffmpeg shows them.)
TEST_P(DamagedReel, PlaysOnPastDamageInTheMiddle) {
  const std::uintmax_t damageAt = size / 2;
  ASSERT_TRUE(fixtures::damageBytes(path, damageAt, size / 20));
  const std::vector<StoredFrame> frames =
      playThrough(path, GetParam().reader.kind);
  ASSERT_GT(frames.size(), static_cast<std::size_t>(kFrames / 2));
  EXPECT_EQ(fixtures::shownIndex(pictureOf(frames.back().picture), kFirstReel),
            kFrames - 1)
      << "plays on to the last frame";
  if (GetParam().timed) {
    EXPECT_EQ(frames.size(), static_cast<std::size_t>(kFrames))
        << "each frame at its own index";
  }
  int lost = 0;
  for (std::size_t index = 1; index < frames.size(); ++index) {
    if (!frames[index].standIn) continue;
    ++lost;
    EXPECT_TRUE(same(frames[index].picture, frames[index - 1].picture));
  }
  if (GetParam().timed) {
    EXPECT_GT(lost, 0) << "the damage took no frame";
  }
  for (std::size_t index = 0; index < kFrames / 5; ++index) {
    EXPECT_EQ(
        fixtures::shownIndex(pictureOf(frames[index].picture), kFirstReel),
        static_cast<int>(index));
  }
}

// A file cut off ends where it is cut: with the frames that reading on
// from the start gives, and those the decoder still held at the cut.
TEST_P(DamagedReel, EndsWhereTheFileIsCutOff) {
  ASSERT_TRUE(fixtures::cutOff(path, size * 3 / 5));
  const std::size_t decodable =
      decodeFromStart(path, GetParam().reader.kind).size();
  ASSERT_LT(decodable, static_cast<std::size_t>(kFrames));
  const std::vector<StoredFrame> frames =
      playThrough(path, GetParam().reader.kind);
  EXPECT_GE(frames.size(), decodable);
  EXPECT_LT(frames.size(), static_cast<std::size_t>(kFrames));
  for (std::size_t index = 0; index < frames.size(); ++index) {
    EXPECT_EQ(
        fixtures::shownIndex(pictureOf(frames[index].picture), kFirstReel),
        static_cast<int>(index));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedReel,
    // As ffmpeg writes AVI: its reader then fails at the damage.
    ::testing::Values(Damage{"MJPEG in AVI", "MJPG", "clip.avi", "-f avi",
                             kFfmpegReader, false},
                      Damage{"MJPEG in AVI", "MJPG", "clip.avi", "-f avi",
                             kCaptureReader, false},
                      // Its index first, as a file cut off can still be
                      // opened.
                      Damage{"H.264 in MP4", "avc1", "clip.mp4",
                             "-movflags +faststart", kFfmpegReader, true},
                      Damage{"H.264 in MP4", "avc1", "clip.mp4",
                             "-movflags +faststart", kCaptureReader, true}),
    [](const auto& info) {
      return caseName(info.param.fourcc, info.param.reader);
    });

// Streams whose frames' own times leave gaps where no read fails: frame n
// is the n-th frame decoded, as ffmpeg numbers them, with no stand-ins.
struct Gapped {
  const char* name;
  const char* id;
  const char* file;
  const char* transcode;
  // Damaged in the middle, where the decoder drops what it cannot decode
  // and the damaged packets carry other frames' times.
  bool damaged;
  ReaderCase reader = kFfmpegReader;
};

void PrintTo(const Gapped& gapped, std::ostream* out) {
  *out << gapped.name << " through the " << gapped.reader.name;
}

class GappedTimes : public ::testing::TestWithParam<Gapped> {
 protected:
  void SetUp() override {
    const std::string written = dir.file("written.avi");
    ASSERT_TRUE(fixtures::writeClip(
        written, {{160, 120}, kFrames, 25.0, kFirstReel, "MJPG"}));
    path = dir.file(GetParam().file);
    ASSERT_TRUE(fixtures::runFfmpeg("-i " + written + " " +
                                    GetParam().transcode + " " + path));
    if (GetParam().damaged) {
      const std::uintmax_t size = std::filesystem::file_size(path);
      ASSERT_TRUE(fixtures::damageBytes(path, size * 49 / 100, kDamageBytes));
    }
    const testing::Decoded decoded =
        testing::decodeFromStart(path, GetParam().reader.kind);
    reference = decoded.frames;
    const double periodMs = 1000.0 / decoded.fps;
    for (std::size_t index = 1; index < decoded.timesMs.size(); ++index) {
      if (decoded.timesMs[index] - decoded.timesMs[index - 1] > 1.5 * periodMs)
        ++gaps;
    }
  }
  static constexpr int kFrames = 150;
  static constexpr std::uintmax_t kDamageBytes = 6000;
  fixtures::TempDir dir;
  std::string path;
  std::vector<cv::Mat> reference;
  int gaps = 0;
};

TEST_P(GappedTimes, PlaysTheFramesInDecodingOrder) {
  ASSERT_GT(gaps, 0) << "the times leave no gap";
  const std::vector<StoredFrame> frames =
      playThrough(path, GetParam().reader.kind);
  ASSERT_EQ(frames.size(), reference.size());
  for (std::size_t index = 0; index < frames.size(); ++index) {
    EXPECT_FALSE(frames[index].standIn) << index;
    EXPECT_TRUE(same(frames[index].picture, reference[index])) << index;
  }
}

const char kVariableRateOptions[] =
    "-vf setpts='(N+floor(N/7))/(25*TB)' -fps_mode passthrough "
    "-c:v libx264 -pix_fmt yuv420p";
const Gapped kVariableRate{"H.264 in MP4 at a variable rate", "variable",
                           "clip.mp4", kVariableRateOptions, false};
const Gapped kVariableRateCaptured{"H.264 in MP4 at a variable rate",
                                   "variable",
                                   "clip.mp4",
                                   kVariableRateOptions,
                                   false,
                                   kCaptureReader};
const Gapped kDamagedStream{"H.264 in TS, damaged", "damaged_ts", "clip.ts",
                            "-c:v libx264 -g 25 -pix_fmt yuv420p -f mpegts",
                            true};

std::string gappedName(const Gapped& gapped) {
  return caseName(gapped.id, gapped.reader);
}

// Through the capture, a damaged stream's lost frames leave no trace: the
// frames after them move up.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GappedTimes,
    ::testing::Values(kVariableRate, kVariableRateCaptured,
                      Gapped{"H.264 in TS, damaged", "damaged_ts", "clip.ts",
                             "-c:v libx264 -g 25 -pix_fmt yuv420p -f mpegts",
                             true, kCaptureReader}),
    [](const auto& info) { return gappedName(info.param); });

// Sought too: the capture's seeks count frames by their times, and the
// reel finds them landing elsewhere; FFmpeg's go by the frames' own times.
using GappedTimesSought = GappedTimes;
TEST_P(GappedTimesSought, ServesEachFrameInAnyOrder) {
  expectServedInAnyOrder(path, reference, GetParam().reader.kind);
}
INSTANTIATE_TEST_SUITE_P(Kinds, GappedTimesSought,
                         ::testing::Values(kVariableRate,
                                           kVariableRateCaptured),
                         [](const auto& info) {
                           return gappedName(info.param);
                         });

// Through FFmpeg's libraries the frames lost to damage keep their places,
// as stand-ins: every frame after the damage stays at its own index, so
// that the pair stays in step.
using DamagedStream = GappedTimes;
TEST_P(DamagedStream, KeepsEveryFrameAtItsIndex) {
  const std::vector<StoredFrame> frames =
      playThrough(path, GetParam().reader.kind);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
  int lost = 0;
  for (std::size_t index = 0; index < frames.size(); ++index) {
    if (frames[index].standIn) {
      ++lost;
      ASSERT_GT(index, 0U);
      EXPECT_TRUE(same(frames[index].picture, frames[index - 1].picture));
      continue;
    }
    // Frames decoded from damaged ones, up to the next key frame, show
    // what the decoder makes of them; all others show their own index.
    const bool clean = index < kFrames * 2 / 5 || index >= kFrames * 2 / 3;
    if (clean) {
      EXPECT_EQ(
          fixtures::shownIndex(pictureOf(frames[index].picture), kFirstReel),
          static_cast<int>(index));
    }
  }
  EXPECT_GT(lost, 0) << "the damage took no frame";
  EXPECT_EQ(fixtures::shownIndex(pictureOf(frames.back().picture), kFirstReel),
            kFrames - 1);
}
INSTANTIATE_TEST_SUITE_P(Kinds, DamagedStream,
                         ::testing::Values(kDamagedStream),
                         [](const auto& info) {
                           return gappedName(info.param);
                         });

// A transport stream whose pictures change size part way, as broadcasts
// and joined recordings do: the reel serves the frames that FFmpeg's own
// tools decode of it, each at its own size, one after the other in each
// part, while frames of the first size are still held.
TEST(Reel, ServesAStreamWhosePicturesChangeSize) {
  fixtures::TempDir dir;
  constexpr int kFramesEach = 30;
  const std::vector<cv::Size> sizes = {{176, 144}, {320, 240}};
  std::vector<std::string> parts;
  for (std::size_t part = 0; part < sizes.size(); ++part) {
    const std::string written =
        dir.file("part" + std::to_string(part) + ".avi");
    const std::string coded = dir.file("part" + std::to_string(part) + ".ts");
    ASSERT_TRUE(fixtures::writeClip(
        written, {sizes[part], kFramesEach, 25.0, kFirstReel}));
    // Groups of frames that refer to those before them, so that the
    // decoder holds frames of the first size across the change.
    ASSERT_TRUE(fixtures::runFfmpeg(
        "-i " + written + " -c:v mpeg2video -q:v 2 -g 12 " +
        (part == 0 ? "" : "-output_ts_offset 1.2 ") + coded));
    parts.push_back(coded);
  }
  const std::string path = dir.file("joined.ts");
  ASSERT_TRUE(fixtures::joinFiles(parts, path));
  const std::vector<int> widths = fixtures::ffprobeFrameWidths(path);
  ASSERT_GE(widths.size(), static_cast<std::size_t>(2 * kFramesEach - 2));
  Reel reel;
  ASSERT_TRUE(reel.open(path, kRoomy, ReaderKind::Ffmpeg));
  std::vector<cv::Mat> pictures;
  for (FrameIndex index = 0;; ++index) {
    reel.steer(index, true);
    const std::optional<StoredFrame> frame = reel.take(index);
    if (!frame) break;
    pictures.push_back(pictureOf(frame->picture));
  }
  ASSERT_EQ(pictures.size(), widths.size());
  for (std::size_t index = 0; index < pictures.size(); ++index) {
    ASSERT_EQ(pictures[index].cols, widths[index]) << index;
    const int shown = fixtures::shownIndex(pictures[index], kFirstReel);
    const bool partStarts = index == 0 || widths[index] != widths[index - 1];
    if (partStarts) {
      EXPECT_EQ(shown, 0) << index;
    } else {
      EXPECT_EQ(shown,
                fixtures::shownIndex(pictures[index - 1], kFirstReel) + 1)
          << index;
    }
  }
  const std::optional<StoredFrame> first = reel.take(0);
  ASSERT_TRUE(first);
  EXPECT_TRUE(samePicture(pictureOf(first->picture), pictures[0]));
}

// Matroska counts its length over all its streams, its times' offset
// included: the video's own frames are what count, for the position shown
// and for the end.
TEST(Reel, CountsTheVideosOwnFramesWhereTheContainerLastsLonger) {
  fixtures::TempDir dir;
  constexpr int kFrames = 100;  // 4 s
  const std::string written = dir.file("written.avi");
  ASSERT_TRUE(fixtures::writeClip(
      written, {{160, 120}, kFrames, 25.0, kFirstReel, "MJPG"}));
  struct Longer {
    const char* name;
    const char* options;
  };
  for (const Longer& longer :
       {Longer{"with 20 s of sound",
               "-f lavfi -i sine=duration=20 -map 0:v -map 1:a -c:a flac"},
        Longer{"with its times 10 s on", "-output_ts_offset 10"}}) {
    const std::string path = dir.file("clip.mkv");
    std::string options = "-i " + written + " ";
    options += longer.options;
    options += " -c:v libx264 -pix_fmt yuv420p " + path;
    ASSERT_TRUE(fixtures::runFfmpeg(options));
    for (const ReaderCase& reader : {kFfmpegReader, kCaptureReader}) {
      Reel reel;
      ASSERT_TRUE(reel.open(path, kRoomy, reader.kind));
      EXPECT_EQ(reel.frameCount(), kFrames) << longer.name << reader.name;
      const std::vector<StoredFrame> frames = playThrough(path, reader.kind);
      EXPECT_EQ(frames.size(), static_cast<std::size_t>(kFrames))
          << longer.name << reader.name;
    }
  }
}

// The vision library's own MJPEG writer leaves the last row of blocks of
// some frames of this clip short, and the decoder then leaves the rest of
// the frame as its buffer held it: whatever frame, or nothing, was there
// before, so that the same frame showed differently from one decoding to
// the next. Such a part shows black, whichever buffer the decoder took.
TEST(Reader, AFrameLeftShortShowsTheSameHoweverItWasDecoded) {
  fixtures::TempDir dir;
  const std::string path = dir.file("short.avi");
  const cv::Size size(160, 120);
  constexpr int kFrames = 60;
  {
    cv::VideoWriter writer(path, cv::CAP_OPENCV_MJPEG,
                           cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30.0,
                           size, true);
    ASSERT_TRUE(writer.isOpened());
    for (int index = 0; index < kFrames; ++index)
      writer.write(fixtures::makeIndexedFrame(size, index, kSecondReel));
  }
  // Each frame's buffer back to the decoder before the next is decoded.
  const std::vector<cv::Mat> reused = decodeFromStart(path, ReaderKind::Ffmpeg);
  ASSERT_EQ(reused.size(), static_cast<std::size_t>(kFrames));
  // Every frame kept, so that each is decoded into a buffer new to it.
  ReaderOptions options;
  options.kind = ReaderKind::Ffmpeg;
  const std::unique_ptr<Reader> reader = openReader(path, options);
  ASSERT_TRUE(reader);
  std::vector<Frame> kept(kFrames);
  FrameRead read;
  int leftShort = 0;
  for (int index = 0; index < kFrames; ++index) {
    ASSERT_TRUE(reader->read(&kept[index], read));
    const cv::Mat picture = pictureOf(kept[index]);
    EXPECT_TRUE(samePicture(picture, reused[index])) << "frame " << index;
    // In a whole frame the last row of blocks has the colour of the row
    // above it, all one cell.
    constexpr int kRowOfBlocks = 16;
    const cv::Point corner(size.width - 1, size.height - 1);
    if (picture.at<cv::Vec3b>(corner) !=
        picture.at<cv::Vec3b>(corner - cv::Point(0, kRowOfBlocks)))
      ++leftShort;
  }
  EXPECT_GT(leftShort, 0) << "the writer left no frame short";
}

TEST(Reel, AFileThatDoesNotOpenHasNoFrames) {
  fixtures::TempDir dir;
  Reel reel;
  EXPECT_FALSE(reel.open(dir.file("missing.avi"), kRoomy));
  EXPECT_FALSE(reel.isOpened());
  EXPECT_FALSE(reel.take(0));
  EXPECT_TRUE(reel.waitFor(0, 0.0)) << "answered at once: there is none";
}

}  // namespace
}  // namespace drs
