// The loop against a model that knows each frame by decoding from the
// start: for a table of key sequences and a seeded random walk, every
// picture shown must be exactly the pair the model says, pixel for pixel,
// on clips whose seeks land where they say and on clips whose seeks do not.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "player/loop.h"
#include "tests/decoded.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"
#include "tests/harness.h"

namespace drs {
namespace {

using testing::early;
using testing::kLeftArrow;
using testing::kNoKey;
using testing::kRightArrow;
using testing::kSpace;
using testing::ShownPair;

constexpr double kSeekMs = 3000.0;
const cv::Size kSize(160, 120);

using testing::Decoded;

// One video as the program's reader gives it read from its start.
Decoded decodeFromStart(const std::string& path) {
  return testing::decodeFromStart(path, ReaderKind::Any);
}

using Pair = std::array<FrameIndex, 2>;

// What the player must show for each event, on indices alone. A key
// pressed while the frames of the keys before it are still on their way
// (an early one) is applied before they are shown; any other key waits
// for them to be shown first.
struct Model {
  const Decoded& first;
  const Decoded& second;
  Pair want{0, 0};
  Pair shown{-2, -2};
  bool playing = true;
  std::vector<ShownPair> pictures;

  static FrameIndex size(const Decoded& video) {
    return static_cast<FrameIndex>(video.frames.size());
  }
  [[nodiscard]] bool bothHave(const Pair& pair) const {
    return pair[0] < size(first) && pair[1] < size(second);
  }
  [[nodiscard]] bool pending() const { return want[0] >= 0 && want != shown; }
  void picture() {
    pictures.push_back(
        {static_cast<int>(shown[0]), static_cast<int>(shown[1])});
  }
  // The frames wanted are there, or known not to be.
  void settle() {
    if (bothHave(want)) {
      shown = want;
      picture();
      return;
    }
    if (playing) {
      playing = false;
      want = {-1, -1};
    } else {
      const FrameIndex excess =
          std::max(want[0] - (size(first) - 1), want[1] - (size(second) - 1));
      for (FrameIndex& index : want)
        index = std::max<FrameIndex>(0, index - excess);
    }
    if (!pending()) picture();
  }
  // A seek of the first video goes to the frame nearest its time, by its
  // frames' own times where the video has them; else it counts frames at the
  // video's rate from the frame wanted.
  static FrameIndex seekTarget(const Decoded& video, FrameIndex from,
                               double offsetMs) {
    // Past the last frame no frame's time is there to go by.
    if (video.timed && from < size(video))
      return seekByTimes(video, from, offsetMs);
    const double frame = static_cast<double>(std::max<FrameIndex>(0, from)) +
                         offsetMs / 1000.0 * video.fps + 0.5;
    if (!(frame > 0.0)) return 0;
    // A file that tells no length (a stream) holds no seek.
    if (!(video.count > 0.0)) return static_cast<FrameIndex>(frame);
    return std::min(static_cast<FrameIndex>(frame),
                    static_cast<FrameIndex>(video.count));
  }
  static FrameIndex seekByTimes(const Decoded& video, FrameIndex from,
                                double offsetMs) {
    const std::vector<double>& times = video.timesMs;
    const double wanted =
        times[static_cast<std::size_t>(std::max<FrameIndex>(0, from))] +
        offsetMs;
    std::size_t nearest = 0;
    for (std::size_t frame = 0; frame < times.size(); ++frame) {
      // Ties go to the later frame.
      if (std::abs(times[frame] - wanted) <= std::abs(times[nearest] - wanted))
        nearest = frame;
    }
    const double lastGap = times.back() - times[times.size() - 2];
    if (wanted - times.back() >= lastGap / 2.0) return size(video);
    return static_cast<FrameIndex>(nearest);
  }
  void advance() {
    for (FrameIndex& index : want) ++index;
  }
  void event(int code) {
    const bool isEarly = code >= 0 && (code & testing::kEarlyBit) != 0;
    const int key = code >= 0 ? code & ~testing::kEarlyBit : code;
    while (!isEarly && pending()) settle();
    if (key == kNoKey) {
      if (playing) {
        advance();  // the deadline
      } else {
        picture();
      }
      return;
    }
    const double direction = key == kLeftArrow ? -1.0 : 1.0;
    if (key == kSpace) {
      playing = !playing;
      if (playing) advance();
    } else if ((key == kLeftArrow || key == kRightArrow) && playing) {
      // The pair moves by the first's time; by number, the second keeps
      // its frame's number.
      const FrameIndex sought = seekTarget(first, want[0], direction * kSeekMs);
      want = {sought, sought};
    } else if (key == kLeftArrow) {
      for (FrameIndex& index : want) index = std::max<FrameIndex>(0, index - 1);
    } else if (key == kRightArrow) {
      advance();
    }
    if (!pending()) picture();
  }
  // All the pictures of a run of these keys and then Esc.
  std::vector<ShownPair> run(const std::vector<int>& keys) {
    settle();
    for (const int key : keys) event(key);
    while (pending()) settle();
    return pictures;
  }
};

struct Pairing {
  const char* name;
  const char* fourcc;
  const char* extension;
  // Where set, the clips as the ffmpeg tool makes them of the written
  // ones with these options: other encoders and containers.
  const char* transcode = "";
};

void PrintTo(const Pairing& pairing, std::ostream* out) {
  *out << pairing.name;
}

class Walk : public ::testing::TestWithParam<Pairing> {
 protected:
  void SetUp() override {
    const Pairing& kind = GetParam();
    first = dir.file(std::string("first.") + kind.extension);
    second = dir.file(std::string("second.") + kind.extension);
    ASSERT_NO_FATAL_FAILURE(
        make(first, {kSize, 120, 25.0, fixtures::kFirstReel, kind.fourcc}));
    ASSERT_NO_FATAL_FAILURE(
        make(second, {kSize, 100, 30.0, fixtures::kSecondReel, kind.fourcc}));
    decoded1 = decodeFromStart(first);
    decoded2 = decodeFromStart(second);
    ASSERT_EQ(decoded1.frames.size(), 120U);
    ASSERT_EQ(decoded2.frames.size(), 100U);
  }

  void make(const std::string& path, const fixtures::ClipSpec& recipe) {
    const std::string transcode = GetParam().transcode;
    if (transcode.empty()) {
      ASSERT_TRUE(fixtures::writeClip(path, recipe));
      return;
    }
    const std::string written = path + ".avi";
    ASSERT_TRUE(fixtures::writeClip(written, recipe));
    ASSERT_TRUE(
        fixtures::runFfmpeg("-i " + written + " " + transcode + " " + path));
  }

  // Plays the keys (Esc after them) with room for a fifth of each clip,
  // and checks every picture against the model.
  void playAndCheck(const std::vector<int>& keys, const std::string& label) {
    testing::Script script;
    script.keys.assign(keys.begin(), keys.end());
    PlayerState state;
    const std::size_t frameBytes = static_cast<std::size_t>(kSize.area()) * 3;
    constexpr std::size_t kFramesEach = 24;
    ASSERT_TRUE(testing::openPlayer(state, script, first, second,
                                    2 * kFramesEach * frameBytes));
    runPlayer(state);
    Model model{decoded1, decoded2, {0, 0}, {-2, -2}, true, {}};
    const std::vector<ShownPair> pictures = model.run(keys);
    ASSERT_EQ(script.shown.size(), pictures.size()) << label;
    for (std::size_t pass = 0; pass < script.shown.size(); ++pass) {
      const ShownPair expected = pictures[pass];
      const cv::Mat& picture = script.shown[pass];
      ASSERT_EQ(testing::shownPair(picture), expected)
          << label << ", pass " << pass;
      ASSERT_TRUE(samePicture(picture(cv::Rect({0, 0}, kSize)),
                              decoded1.frames[expected.first]))
          << label << ", pass " << pass << ": the first, pixel for pixel";
      ASSERT_TRUE(samePicture(picture(cv::Rect({kSize.width, 0}, kSize)),
                              decoded2.frames[expected.second]))
          << label << ", pass " << pass << ": the second, pixel for pixel";
    }
    expectPercentagesInRange(script.console.str(), label);
  }

  // Whatever the file tells of its length, or fails to.
  static void expectPercentagesInRange(std::string console,
                                       const std::string& label) {
    // A seek that waits for the frames' times says so on a line of its own.
    const std::string note = std::string("\n") + kWaitingForTimesNote + "\n";
    for (std::size_t at = console.find(note); at != std::string::npos;
         at = console.find(note))
      console.erase(at, note.size());
    std::istringstream lines(console);
    std::string line;
    while (std::getline(lines, line, '\r')) {
      if (line.empty()) continue;
      float percent = -1.0F;
      ASSERT_EQ(std::sscanf(line.c_str(), "percent: %f%%", &percent), 1)
          << label << ": " << line;
      EXPECT_GE(percent, 0.0F) << label << ": " << line;
      EXPECT_LE(percent, 100.0F) << label << ": " << line;
    }
  }

  fixtures::TempDir dir;
  std::string first;
  std::string second;
  Decoded decoded1;
  Decoded decoded2;
};

std::vector<int> repeated(int key, int times) {
  std::vector<int> keys;
  keys.assign(static_cast<std::size_t>(times), key);
  return keys;
}

std::vector<int> joined(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> keys;
  for (const std::vector<int>& part : parts)
    keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

TEST_P(Walk, KeySequencesShowWhatTheModelShows) {
  struct Sequence {
    const char* name;
    std::vector<int> keys;
  };
  const std::vector<Sequence> sequences = {
      {"play to the shorter end, rewind, play on",
       joined({repeated(kNoKey, 102), {kSpace}, repeated(kNoKey, 5)})},
      {"pause late, step back far past the store, then ahead",
       joined({repeated(kNoKey, 90),
               {kSpace},
               repeated(kLeftArrow, 60),
               repeated(kRightArrow, 30),
               {kSpace},
               repeated(kNoKey, 3)})},
      {"seeks while playing, back past the start and ahead past the end",
       joined({repeated(kNoKey, 60),
               {kLeftArrow},
               repeated(kNoKey, 3),
               {kLeftArrow, kLeftArrow},
               repeated(kNoKey, 3),
               {kRightArrow},
               {kRightArrow, kRightArrow, kRightArrow},
               repeated(kNoKey, 3),
               {kSpace},
               repeated(kNoKey, 2)})},
      {"steps back pressed while their frames are on their way",
       joined({repeated(kNoKey, 90),
               {kSpace},
               repeated(early(kLeftArrow), 40),
               repeated(kRightArrow, 3),
               repeated(early(kRightArrow), 12),
               {kSpace},
               repeated(kNoKey, 3)})},
      {"seeks pressed while their frames are on their way add up",
       joined({repeated(kNoKey, 10),
               {kRightArrow, early(kRightArrow), early(kRightArrow)},
               repeated(kNoKey, 3),
               {kLeftArrow, early(kLeftArrow), early('3'), early(kSpace)},
               repeated(kNoKey, 2),
               {kSpace, early(kRightArrow), early(kRightArrow)},
               repeated(kNoKey, 2)})},
      {"steps ahead past the end pressed early are taken back",
       joined({repeated(kNoKey, 95),
               {kSpace},
               repeated(early(kRightArrow), 9),
               {kLeftArrow},
               repeated(kNoKey, 2)})},
      {"steps at the first frame and after the rewind",
       joined({{kSpace},
               repeated(kLeftArrow, 3),
               {kRightArrow, kSpace},
               repeated(kNoKey, 105),
               repeated(kLeftArrow, 2),
               repeated(kRightArrow, 2)})},
  };
  for (const Sequence& sequence : sequences)
    playAndCheck(sequence.keys, sequence.name);
}

TEST_P(Walk, ASeededRandomWalkShowsWhatTheModelShows) {
  std::mt19937 random(20261221);
  const std::vector<int> choices = {kNoKey,     kNoKey,      kNoKey,    kSpace,
                                    kLeftArrow, kRightArrow, kLeftArrow};
  constexpr int kSteps = 400;
  std::vector<int> keys;
  keys.reserve(kSteps);
  for (int step = 0; step < kSteps; ++step) {
    const int key = choices[random() % choices.size()];
    // One key in three comes before the frames the keys before it want.
    keys.push_back(key >= 0 && random() % 3 == 0 ? early(key) : key);
  }
  playAndCheck(keys, "random walk");
}

INSTANTIATE_TEST_SUITE_P(
    Files, Walk,
    ::testing::Values(
        Pairing{"exact seeks", "MJPG", "avi"},
        Pairing{"inexact seeks", "mpg2", "ts"},
        // Long key frame intervals, where a seek back goes astray farther.
        Pairing{"H.264 in TS", "MJPG", "ts",
                "-c:v libx264 -g 250 -bf 2 -f mpegts"},
        // Streams that tell no length.
        Pairing{"raw H.264", "MJPG", "h264", "-c:v libx264 -g 250 -f h264"},
        Pairing{"Matroska from a pipe", "MJPG", "mkv",
                "-c:v libx264 -g 250 -f matroska pipe:1 >"},
        // B-frames in AVI: the first frame's time is not 0, and a seek
        // must count frames from the frame, not from that time.
        Pairing{"H.264 with B-frames in AVI", "MJPG", "avi",
                "-c:v libx264 -bf 3 -pix_fmt yuv420p"},
        Pairing{"Xvid with B-frames", "MJPG", "avi",
                "-c:v mpeg4 -vtag XVID -bf 2"},
        // Gaps in the frames' times: frame n is still the n-th decoded.
        Pairing{"H.264 at a variable rate", "MJPG", "mp4",
                "-vf setpts='(N+floor(N/7))/(25*TB)' -fps_mode passthrough "
                "-c:v libx264 -pix_fmt yuv420p"}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace_if(
          name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
          '_');
      return name;
    });

}  // namespace
}  // namespace drs
