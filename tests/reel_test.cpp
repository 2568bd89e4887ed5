#include "reel/reel.h"

#include <gtest/gtest.h>

#include <opencv2/videoio.hpp>
#include <random>
#include <string>
#include <vector>

#include "tests/fixtures/clips.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

using fixtures::ClipSpec;
using fixtures::kFirstReel;

constexpr std::size_t kRoomy = std::size_t{64} << 20U;  // every frame fits

// Every frame of a clip as decoding it from its start gives them.
std::vector<cv::Mat> decodeFromStart(const std::string& path) {
  cv::VideoCapture capture(path, cv::CAP_ANY);
  std::vector<cv::Mat> frames;
  cv::Mat frame;
  while (capture.read(frame)) frames.push_back(frame.clone());
  return frames;
}

bool same(const cv::Mat& a, const cv::Mat& b) { return samePicture(a, b); }

struct KindOfClip {
  const char* name;
  const char* file;
  const char* fourcc;
  bool seeksExact;
};

// One clip whose seeks land where they say, one (MPEG-2 in a transport
// stream) whose seeks land a key frame interval later.
const std::vector<KindOfClip> kKinds = {
    {"MJPEG in AVI", "clip.avi", "MJPG", true},
    {"MPEG-2 in TS", "clip.ts", "mpg2", false},
};

void PrintTo(const KindOfClip& kind, std::ostream* out) { *out << kind.name; }

class ReelKinds : public ::testing::TestWithParam<KindOfClip> {
 protected:
  void SetUp() override {
    path = dir.file(GetParam().file);
    ASSERT_TRUE(fixtures::writeClip(
        path, {{160, 120}, kFrames, 25.0, kFirstReel, GetParam().fourcc}));
    reference = decodeFromStart(path);
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(kFrames));
  }
  static constexpr int kFrames = 120;
  fixtures::TempDir dir;
  std::string path;
  std::vector<cv::Mat> reference;
};

// Frames asked for in a random order, far jumps and near steps mixed, each
// exactly the frame that decoding from the start gives; a store too small
// for the clip, so that most jumps miss.
TEST_P(ReelKinds, ServesEachFrameExactlyInAnyOrder) {
  Reel reel;
  const std::size_t frameBytes = reference[0].total() * reference[0].elemSize();
  ASSERT_TRUE(reel.open(path, 20 * frameBytes));
  std::mt19937 random(7);
  FrameIndex index = 0;
  for (int ask = 0; ask < 150; ++ask) {
    const int move = static_cast<int>(random() % 9);
    if (move < 3) {
      index = static_cast<FrameIndex>(random() % kFrames);
    } else {
      index = std::clamp<FrameIndex>(index + move - 5, 0, kFrames - 1);
    }
    reel.request(index);
    const std::optional<StoredFrame> frame = reel.take(index);
    ASSERT_TRUE(frame) << index;
    ASSERT_TRUE(same(frame->picture, reference[index]))
        << GetParam().name << ": frame " << index << " shows "
        << fixtures::shownIndex(frame->picture, kFirstReel);
    reel.steer(index, ask % 2 == 0);
  }
  EXPECT_FALSE(reel.take(kFrames)) << "no frame past the end";
  EXPECT_EQ(reel.counters().length, kFrames);
  EXPECT_EQ(reel.counters().seeksExact, GetParam().seeksExact);
  EXPECT_LE(reel.counters().bytes, 20 * frameBytes);
}

// While paused, the reel fills in the frames behind the one on screen, so
// that stepping back needs no decoding.
TEST_P(ReelKinds, FillsInBehindWhilePaused) {
  Reel reel;
  ASSERT_TRUE(reel.open(path, kRoomy));
  reel.request(100);
  ASSERT_TRUE(reel.take(100));
  reel.steer(100, false);
  for (FrameIndex index = 100; index >= 40; --index) {
    EXPECT_TRUE(reel.waitFor(index, 10000.0)) << index;
  }
  for (FrameIndex index = 100; index >= 40; --index) {
    EXPECT_TRUE(reel.waitFor(index, 0.0)) << "held: " << index;
    const std::optional<StoredFrame> frame = reel.take(index);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(same(frame->picture, reference[index])) << index;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReelKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) {
                           return std::string(info.param.fourcc);
                         });

// A seek by time lands on the frame that the library's own seek lands on,
// checked against a fresh capture doing the same seek.
TEST(Reel, IndexAtTimeIsWhereTheLibrarysSeekLands) {
  fixtures::TempDir dir;
  for (const double fps : {25.0, 29.97, 50.0, 23.976}) {
    const std::string path = dir.file("clip" + std::to_string(fps) + ".avi");
    ASSERT_TRUE(fixtures::writeClip(path, {{96, 72}, 150, fps, kFirstReel}));
    Reel reel;
    ASSERT_TRUE(reel.open(path, kRoomy));
    for (const double ms : {-3000.0, -1.0, 0.0, 19.9, 20.1, 1001.0, 2979.0,
                            3960.0, 4999.0, 5990.0, 6000.0, 9000.0}) {
      cv::VideoCapture fresh(path, cv::CAP_ANY);
      fresh.set(cv::CAP_PROP_POS_MSEC, ms);
      cv::Mat frame;
      const int landed =
          fresh.read(frame) ? fixtures::shownIndex(frame, kFirstReel) : 150;
      EXPECT_EQ(reel.indexAtTime(ms), landed) << fps << " fps, " << ms << " ms";
    }
  }
}

// A reel destroyed while its thread decodes a chunk waits for the frame
// under way and ends cleanly (the sanitizers tell otherwise).
TEST(Reel, EndsWhileDecoding) {
  fixtures::TempDir dir;
  const std::string path = dir.file("clip.avi");
  ASSERT_TRUE(fixtures::writeClip(path, {{640, 480}, 200, 25.0, kFirstReel}));
  for (const bool playing : {true, false}) {
    Reel reel;
    ASSERT_TRUE(reel.open(path, kRoomy));
    reel.request(150);
    reel.steer(150, playing);
  }
  SUCCEED();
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
