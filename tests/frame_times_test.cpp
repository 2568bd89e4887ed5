#include "reel/frame_times.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "frame/ffmpeg.h"
#include "platform/clock.h"
#include "player/intent.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

constexpr int kFrames = 150;
constexpr double kRate = 25.0;

// Frame n of the clip below stands at (n + n / 7) / 25 s: every seventh
// frame's period is doubled, as a variable rate leaves it.
double variableTime(int frame) { return (frame + frame / 7) / kRate; }

class VariableRate : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string written = dir.file("written.avi");
    ASSERT_TRUE(fixtures::writeClip(
        written, {{96, 64}, kFrames, kRate, fixtures::kFirstReel, "MJPG"}));
    path = dir.file("variable.mp4");
    ASSERT_TRUE(fixtures::runFfmpeg(
        "-i " + written +
        " -vf setpts='(N+floor(N/7))/(25*TB)' -fps_mode passthrough"
        " -c:v libx264 -g 30 -bf 2 -pix_fmt yuv420p " +
        path));
    const ffmpeg::Input input = ffmpeg::openInput(path);
    ASSERT_TRUE(input);
    ASSERT_GE(avformat_find_stream_info(input.get(), nullptr), 0);
    secondsPerTick = av_q2d(input->streams[0]->time_base);
    start = static_cast<double>(input->streams[0]->start_time) * secondsPerTick;
  }
  // The pass over the clip, read to its end.
  std::unique_ptr<FrameTimes> readThrough() {
    std::promise<FrameIndex> length;
    auto times = std::make_unique<FrameTimes>(
        path, 0, secondsPerTick,
        [&length](FrameIndex frames) { length.set_value(frames); });
    EXPECT_EQ(length.get_future().get(), kFrames);
    return times;
  }
  std::int64_t ticksOf(int frame) const {
    return std::llround((variableTime(frame) + start) / secondsPerTick);
  }
  fixtures::TempDir dir;
  std::string path;
  double secondsPerTick = 0.0;
  double start = 0.0;
};

// Each frame's time places it, whatever order the packets come in, and a
// seek to it starts from a key frame at or before it.
TEST_F(VariableRate, PlacesEveryFrameByItsTime) {
  const std::unique_ptr<FrameTimes> times = readThrough();
  ASSERT_TRUE(times->timed());
  for (int frame = 0; frame < kFrames; ++frame) {
    EXPECT_EQ(times->indexOf(ticksOf(frame)), frame) << frame;
    const std::optional<SeekPoint> point = times->seekPoint(frame);
    ASSERT_TRUE(point) << frame;
    EXPECT_EQ(point->frameTime, ticksOf(frame));
    ASSERT_TRUE(point->keyTime) << frame;
    EXPECT_LE(*point->keyTime, point->frameTime);
  }
  EXPECT_FALSE(times->indexOf(ticksOf(6) + 1)) << "no frame has that time";
  EXPECT_FALSE(times->seekPoint(kFrames)) << "no frame past the last";
}

// Pairing by time asks for each frame's time after the first, and for the
// frame on screen at a time: the last whose time has come, held through
// a doubled period, and none once the last frame's period is over.
TEST_F(VariableRate, TellsTheFrameOnScreenAtATime) {
  const std::unique_ptr<FrameTimes> times = readThrough();
  for (int frame = 0; frame < kFrames; ++frame) {
    const std::optional<double> ms = times->msFromFirst(frame);
    ASSERT_TRUE(ms) << frame;
    EXPECT_NEAR(*ms, variableTime(frame) * kMsPerSecond, 0.01) << frame;
    EXPECT_EQ(times->shownAt(*ms), frame) << "its own time";
  }
  EXPECT_FALSE(times->msFromFirst(kFrames));
  const double period = kMsPerSecond / kRate;
  // Frame 6's period is doubled: 1.5 periods on, it is still on screen.
  EXPECT_EQ(times->shownAt(variableTime(6) * kMsPerSecond + 1.5 * period), 6);
  EXPECT_EQ(times->shownAt(variableTime(6) * kMsPerSecond - 0.1), 5);
  EXPECT_EQ(times->shownAt(-period), 0) << "before the first, the first";
  const double last = variableTime(kFrames - 1) * kMsPerSecond;
  EXPECT_EQ(times->shownAt(last + period * 0.9), kFrames - 1);
  EXPECT_EQ(times->shownAt(last + period * 1.1), kFrames) << "past the end";
}

// A seek goes to the frame nearest its time, by the frames' own times:
// at a variable rate, 3 s on is not 75 frames on.
TEST_F(VariableRate, SeeksGoToTheFrameNearestTheirTime) {
  const std::unique_ptr<FrameTimes> times = readThrough();
  VideoFacts facts{kRate,
                   kFrames,
                   kFrames,
                   [&times](FrameIndex from, double offsetMs) {
                     return times->nearest(from, offsetMs);
                   },
                   {},
                   {}};
  struct Seek {
    int from;
    double offsetMs;
  };
  for (const Seek seek :
       {Seek{0, 3000.0}, Seek{10, 3000.0}, Seek{100, -3000.0}, Seek{5, -3000.0},
        Seek{20, 19.0}, Seek{20, 21.0}, Seek{140, 3000.0}}) {
    const double wanted = variableTime(seek.from) + seek.offsetMs / 1000.0;
    int expected = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      // Ties go to the later frame.
      if (std::abs(variableTime(frame) - wanted) <=
          std::abs(variableTime(expected) - wanted) + 1e-9)
        expected = frame;
    }
    if (wanted - variableTime(kFrames - 1) >= 0.5 / kRate) expected = kFrames;
    EXPECT_EQ(seekTarget(facts, seek.from, seek.offsetMs), expected)
        << seek.from << " by " << seek.offsetMs << " ms";
  }
  EXPECT_NE(seekTarget(facts, 10, 3000.0), 10 + 75) << "not by the rate";
}

// A raw stream tells no times: nothing is placed by them, and a seek
// counts frames at the rate instead.
TEST(FrameTimes, ARawStreamIsUntimed) {
  const fixtures::TempDir dir;
  const std::string written = dir.file("written.avi");
  ASSERT_TRUE(fixtures::writeClip(
      written, {{96, 64}, 50, kRate, fixtures::kFirstReel, "MJPG"}));
  const std::string raw = dir.file("raw.h264");
  ASSERT_TRUE(
      fixtures::runFfmpeg("-i " + written + " -c:v libx264 -f h264 " + raw));
  FrameTimes times(raw, 0, 1.0 / 1200000.0, {});
  EXPECT_FALSE(times.timed());
  EXPECT_FALSE(times.seekPoint(10));
  EXPECT_FALSE(times.nearest(0, 1000.0));
  VideoFacts facts{kRate,
                   50,
                   50,
                   [&times](FrameIndex from, double offsetMs) {
                     return times.nearest(from, offsetMs);
                   },
                   {},
                   {}};
  EXPECT_EQ(seekTarget(facts, 10, 1000.0), 35);
}

// Two frames that share a time (as a filter's rounding leaves them) place
// no frame by its time, but every time still tells where its frame
// stands: the times ffprobe gives, in order, the two side by side.
TEST(FrameTimes, TimesSharedByTwoFramesStillTellWhereFramesStand) {
  const fixtures::TempDir dir;
  const std::string path = dir.file("slowing.mkv");
  ASSERT_TRUE(fixtures::writeSlowingClip(path, dir.file("written.avi")));
  const std::vector<double> seconds = fixtures::ffprobeFrameSeconds(path);
  ASSERT_EQ(seconds.size(), 200U);
  std::promise<FrameIndex> length;
  const FrameTimes times(path, 0, 1.0 / 1000.0, [&length](FrameIndex frames) {
    length.set_value(frames);
  });
  std::future<FrameIndex> told = length.get_future();
  ASSERT_EQ(told.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the pass read every packet and told the length";
  EXPECT_EQ(told.get(), 200);
  EXPECT_FALSE(times.timed());
  for (std::size_t frame = 0; frame < seconds.size(); ++frame) {
    const double ms = (seconds[frame] - seconds[0]) * 1000.0;
    ASSERT_NEAR(times.msFromFirst(static_cast<FrameIndex>(frame)).value_or(-1),
                ms, 1e-6)
        << frame;
  }
  EXPECT_EQ(times.nearest(0, 6000.0), 125);
  EXPECT_EQ(times.shownAt(6000.0), 125);
  EXPECT_EQ(times.nearest(125, -3000.0), 75);
}

#ifndef _WIN32  // a named pipe
// An answer that needs times the pass has not read yet tells its note
// first, and then waits: here the pass reads a pipe that gets the file's
// bytes only once the note is told.
TEST(FrameTimes, AnAnswerThatWaitsForThePassSaysSoFirst) {
  const fixtures::TempDir dir;
  const std::string written = dir.file("written.avi");
  ASSERT_TRUE(fixtures::writeClip(
      written, {{96, 64}, 50, kRate, fixtures::kFirstReel, "MJPG"}));
  const std::string pipe = dir.file("pipe.avi");
  ASSERT_EQ(mkfifo(pipe.c_str(), S_IRUSR | S_IWUSR), 0);
  const FrameTimes times(pipe, 0, 1.0 / kRate, {});
  std::promise<void> noted;
  std::future<std::optional<FrameIndex>> answer =
      std::async(std::launch::async, [&] {
        return times.nearest(0, 1000.0, [&noted] { noted.set_value(); });
      });
  ASSERT_EQ(noted.get_future().wait_for(std::chrono::seconds(20)),
            std::future_status::ready);
  {
    std::ifstream from(written, std::ios::binary);
    std::ofstream into(pipe, std::ios::binary);
    into << from.rdbuf();
  }
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)),
            std::future_status::ready);
  EXPECT_EQ(answer.get(), 25) << "1 s in at 25 frames a second";
  int told = 0;
  EXPECT_EQ(times.nearest(0, 1000.0, [&told] { ++told; }), 25);
  EXPECT_EQ(told, 0) << "nothing to wait for once the times are read";
}

// A wait for the pass tells how far it has come from its start, and its
// end as a share of 1: here the pass reads a pipe that gets the file's
// bytes only once the first report is told.
TEST(FrameTimes, AWaitForThePassReportsItsProgressAndItsEnd) {
  const fixtures::TempDir dir;
  const std::string written = dir.file("written.avi");
  ASSERT_TRUE(fixtures::writeClip(
      written, {{96, 64}, 50, kRate, fixtures::kFirstReel, "MJPG"}));
  const std::string pipe = dir.file("pipe.avi");
  ASSERT_EQ(mkfifo(pipe.c_str(), S_IRUSR | S_IWUSR), 0);
  const FrameTimes times(pipe, 0, 1.0 / kRate, {});
  std::promise<void> started;
  std::vector<Progress> reports;  // on the asking thread alone
  const ProgressReport going = [&](const Progress& progress) {
    if (reports.empty()) started.set_value();
    reports.push_back(progress);
  };
  std::future<std::optional<FrameIndex>> answer = std::async(
      std::launch::async, [&] { return times.nearest(0, 1000.0, {}, going); });
  ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(20)),
            std::future_status::ready);
  {
    std::ifstream from(written, std::ios::binary);
    std::ofstream into(pipe, std::ios::binary);
    into << from.rdbuf();
  }
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)),
            std::future_status::ready);
  EXPECT_EQ(answer.get(), 25);
  ASSERT_GE(reports.size(), 2U) << "the start and the end";
  for (const Progress& report : reports) {
    EXPECT_EQ(report.task, kIndexingTask);
    EXPECT_GE(report.fraction, 0.0);
    EXPECT_LE(report.fraction, 1.0);
  }
  EXPECT_LT(reports.front().fraction, 1.0) << "nothing read at the start";
  EXPECT_EQ(reports.back().fraction, 1.0) << "the end told";
  reports.clear();
  EXPECT_EQ(times.nearest(0, 1000.0, {}, going), 25);
  EXPECT_TRUE(reports.empty()) << "no wait, no report";
}
#endif

}  // namespace
}  // namespace drs
