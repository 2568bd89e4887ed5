// One numbering of a damaged stream's frames for the reel, the metrics'
// pass, the batch and the labels: frame n is the frame with the n-th
// frame time, as ffprobe tells the times of the frames it decodes, and
// each frame lost to the damage stands in with the last good picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch.h"
#include "measure/pass.h"
#include "player/band.h"
#include "player/loop.h"
#include "player/picture.h"
#include "reel/reader.h"
#include "reel/reel.h"
#include "tests/decoded.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"
#include "tests/harness.h"
#include "tests/wait_until.h"

namespace drs {
namespace {

// A request by number with the offset.
BatchRequest byNumber(const std::string& first, const std::string& second,
                      const std::string& output, FrameIndex offset) {
  BatchRequest request;
  request.first = first;
  request.second = second;
  request.output = output;
  request.offset = offset;
  return request;
}

constexpr int kFrames = 150;
constexpr int kReel = 1;
constexpr std::size_t kRoomy = std::size_t{1} << 30;
// The frames from here on are decoded from a key frame after the damage:
// each shows its own index.
constexpr FrameIndex kCleanAgain = 100;
// Frames decoded from damaged ones show what the decoder makes of them.
constexpr FrameIndex kCleanBefore = 60;
constexpr double kMsTolerance = 0.5;

// The frames ffprobe decodes, by their index in time: the first frame's
// time, on by each frame's duration.
std::map<FrameIndex, double> toolsFrames(const std::string& path) {
  std::istringstream lines(fixtures::commandOutput(
      "ffprobe -v error -select_streams v:0 -show_entries "
      "frame=pts,pkt_duration -of csv=p=0 " +
      path));
  std::map<FrameIndex, double> frames;
  double first = -1.0;
  std::string line;
  while (std::getline(lines, line)) {
    double pts = 0.0;
    double duration = 0.0;
    char comma = 0;
    std::istringstream cells(line);
    if (!(cells >> pts >> comma >> duration) || duration <= 0.0) continue;
    if (first < 0.0) first = pts;
    const auto index = std::lround((pts - first) / duration);
    frames[index] = (pts - first) / 90.0;  // a transport stream's 90 kHz
  }
  return frames;
}

// An indexed clip as an H.264 transport stream, clean and damaged.
class Numbering : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string written = dir.file("written.avi");
    ASSERT_TRUE(fixtures::writeClip(
        written, {{160, 120}, kFrames, 25.0, kReel, "MJPG"}));
    ASSERT_TRUE(fixtures::runFfmpeg(
        "-i " + written + " -c:v libx264 -g 25 -pix_fmt yuv420p -f mpegts " +
        clean));
    std::filesystem::copy_file(clean, damaged);
    const std::uintmax_t packets = std::filesystem::file_size(damaged) / 188;
    ASSERT_TRUE(fixtures::damageTsPackets(damaged, packets * 45 / 100, 8));
    reference = toolsFrames(damaged);
    ASSERT_FALSE(reference.empty());
  }

  // The good frame whose picture frame `index` shows: itself, or the last
  // that ffprobe decodes before it.
  [[nodiscard]] FrameIndex goodAtOrBefore(FrameIndex index) const {
    auto after = reference.upper_bound(index);
    return after == reference.begin() ? -1 : std::prev(after)->first;
  }
  // As ffprobe numbers them by time: one past the last.
  [[nodiscard]] FrameIndex length() const {
    return reference.rbegin()->first + 1;
  }
  [[nodiscard]] bool lost(FrameIndex index) const {
    return reference.count(index) == 0;
  }

  fixtures::TempDir dir;
  std::string clean = dir.file("clean.ts");
  std::string damaged = dir.file("damaged.ts");
  std::map<FrameIndex, double> reference;
};

TEST_F(Numbering, TheDamageLosesFramesThatToolsNumberByTime) {
  ASSERT_EQ(length(), kFrames);
  EXPECT_LT(reference.size(), static_cast<std::size_t>(kFrames) - 2)
      << "the damage took no run of frames";
  EXPECT_FALSE(lost(kCleanBefore));
}

// What a frame served tells of itself.
struct Served {
  Frame picture;
  double timeMs = 0.0;
  bool damaged = false;
  FrameIndex shows = kIndexUnknown;
};

// Serves frames of the damaged stream in one of the ways the program
// asks for them.
class Server {
 public:
  virtual ~Server() = default;
  virtual std::optional<Served> serve(const std::string& path,
                                      FrameIndex index) = 0;
};

std::optional<Served> fromStore(std::optional<StoredFrame> frame) {
  if (!frame) return std::nullopt;
  return Served{frame->picture, frame->timeMs, frame->standIn, frame->shows};
}

// Played on from the start, as the loop plays.
class PlayedByTheReel final : public Server {
 public:
  std::optional<Served> serve(const std::string& path,
                              FrameIndex index) override {
    if (!reel_.isOpened()) reel_.open(path, kRoomy, ReaderKind::Ffmpeg);
    reel_.steer(index, true);
    return fromStore(reel_.take(index));
  }

 private:
  Reel reel_;
};

// Each frame by a reel of its own, as a jump there asks for it.
class SoughtByTheReel final : public Server {
 public:
  std::optional<Served> serve(const std::string& path,
                              FrameIndex index) override {
    Reel reel;
    reel.open(path, kRoomy, ReaderKind::Ffmpeg);
    reel.steer(index, false);
    return fromStore(reel.take(index));
  }
};

// Sought straight to the frame, as the reel seeks for frames ahead and
// for those it fills in behind.
class SoughtByTheReader final : public Server {
 public:
  std::optional<Served> serve(const std::string& path,
                              FrameIndex index) override {
    if (!reader_) {
      ReaderOptions options;
      options.kind = ReaderKind::Ffmpeg;
      reader_ = openReader(path, options);
    }
    Served served;
    FrameRead read;
    if (!reader_->seek(index) || !reader_->read(&served.picture, read))
      return std::nullopt;
    served.timeMs = read.timeMs;
    served.damaged = read.damaged;
    served.shows = read.shows;
    EXPECT_EQ(read.index, index);
    return served;
  }

 private:
  std::unique_ptr<Reader> reader_;
};

struct Way {
  const char* name;
  std::function<std::unique_ptr<Server>()> make;
  bool sought;  // only the lost frames and every tenth: each is a seek
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

class NumberingWays : public Numbering,
                      public ::testing::WithParamInterface<Way> {};

// Every index is served, a frame ffprobe decodes at the index of its
// time, a lost one as a stand-in that shows the last good picture before
// it, flagged so, at its own time.
TEST_P(NumberingWays, EachFrameAtTheIndexOfItsTime) {
  const std::unique_ptr<Server> server = GetParam().make();
  for (FrameIndex index = 0; index < length(); ++index) {
    const bool isLost = lost(index);
    if (GetParam().sought && !isLost && index % 10 != 0) continue;
    const std::optional<Served> frame = server->serve(damaged, index);
    ASSERT_TRUE(frame) << index;
    EXPECT_EQ(frame->damaged, isLost) << index;
    const FrameIndex good = goodAtOrBefore(index);
    if (isLost) {
      EXPECT_EQ(frame->shows, good) << index;
    } else {
      EXPECT_NEAR(frame->timeMs, reference.at(index), kMsTolerance);
    }
    EXPECT_NEAR(frame->timeMs, static_cast<double>(index) * 40.0, kMsTolerance)
        << index;
    if (good < kCleanBefore || good >= kCleanAgain) {
      EXPECT_EQ(fixtures::shownIndex(testing::pictureOf(frame->picture), kReel),
                good)
          << index;
    }
  }
  EXPECT_FALSE(server->serve(damaged, length())) << "nothing after the last";
}

template <typename Kind>
std::unique_ptr<Server> make() {
  return std::make_unique<Kind>();
}

INSTANTIATE_TEST_SUITE_P(
    Reel, NumberingWays,
    ::testing::Values(Way{"played_by_the_reel", make<PlayedByTheReel>, false},
                      Way{"sought_by_the_reel", make<SoughtByTheReel>, true},
                      Way{"sought_by_the_reader", make<SoughtByTheReader>,
                          true}),
    [](const auto& info) { return info.param.name; });

// The PSNR-Y of every pair of the damaged stream and the clean one, as the
// metrics' pass or the batch measure them.
using Measure = std::vector<double> (*)(const std::string&, const std::string&);

std::vector<double> byThePass(const std::string& first,
                              const std::string& second) {
  MetricsPass pass;
  pass.start(first, second, {});
  EXPECT_TRUE(testing::waitUntil([&] { return pass.finished(); }))
      << "the pass never finished";
  std::vector<double> psnr;
  for (FrameIndex pair = 0; pair < pass.measured(); ++pair)
    psnr.push_back(pass.pair(pair)->figures.psnrY);
  return psnr;
}

// Checks each row's numbers and times too: the first video's time is
// its frame's own, by its index.
std::vector<double> byTheBatch(const std::string& first,
                               const std::string& second) {
  const std::string csv =
      std::filesystem::path(first).replace_extension("csv").string();
  std::ostringstream console;
  EXPECT_EQ(runBatch(byNumber(first, second, csv, 0), console), 0);
  std::ifstream rows(csv);
  std::string line;
  std::getline(rows, line);
  std::vector<double> psnr;
  while (std::getline(rows, line) && line.rfind("mean", 0) != 0) {
    std::istringstream cells(line);
    long long firstFrame = 0;
    double firstSeconds = 0.0;
    long long secondFrame = 0;
    double secondSeconds = 0.0;
    std::string psnrY;
    char comma = 0;
    cells >> firstFrame >> comma >> firstSeconds >> comma >> secondFrame >>
        comma >> secondSeconds >> comma;
    std::getline(cells, psnrY, ',');
    const auto index = static_cast<long long>(psnr.size());
    EXPECT_EQ(firstFrame, index);
    EXPECT_EQ(secondFrame, index);
    EXPECT_NEAR(firstSeconds, static_cast<double>(index) * 0.04, 5e-4);
    psnr.push_back(psnrY == "inf" ? INFINITY : std::stod(psnrY));
  }
  return psnr;
}

struct Meter {
  const char* name;
  Measure measure;
};

void PrintTo(const Meter& meter, std::ostream* out) { *out << meter.name; }

class NumberingMeters : public Numbering,
                        public ::testing::WithParamInterface<Meter> {};

// A pair for every index; where the damaged stream's frame is its own and
// decoded cleanly, it is the very picture of the clean stream's frame of
// that index, and a stand-in measures the picture it shows.
TEST_P(NumberingMeters, PairEveryFrameAtTheIndexOfItsTime) {
  const std::vector<double> psnr = GetParam().measure(damaged, clean);
  ASSERT_EQ(static_cast<FrameIndex>(psnr.size()), length());
  for (FrameIndex index = 0; index < length(); ++index) {
    const bool isLost = lost(index);
    const bool decodedCleanly = index < kCleanBefore || index >= kCleanAgain;
    if (decodedCleanly) {
      EXPECT_TRUE(std::isinf(psnr[static_cast<std::size_t>(index)])) << index;
    }
    if (isLost) {
      EXPECT_TRUE(std::isfinite(psnr[static_cast<std::size_t>(index)]));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Metrics, NumberingMeters,
                         ::testing::Values(Meter{"pass", byThePass},
                                           Meter{"batch", byTheBatch}),
                         [](const auto& info) { return info.param.name; });

// The label of a stand-in says so, and which frame it shows.
TEST_F(Numbering, TheLabelTellsAStandInAndWhatItShows) {
  FrameIndex firstLost = kCleanBefore;
  while (!lost(firstLost)) ++firstLost;
  testing::Script script;
  script.keys = {testing::kSpace};
  for (FrameIndex step = 0; step < firstLost; ++step)
    script.keys.push_back(testing::kRightArrow);
  PlayerState state;
  ASSERT_TRUE(testing::openPlayer(state, script, damaged, clean));
  runPlayer(state);
  ASSERT_EQ(state.videos[0].shown, firstLost);
  const std::string expected =
      "damaged.ts   frame " + std::to_string(firstLost) +
      " (damaged: shows frame " + std::to_string(goodAtOrBefore(firstLost)) +
      ")   ";
  EXPECT_NE(videoLine(state, 0).find(expected), std::string::npos)
      << videoLine(state, 0);
  EXPECT_NE(videoLine(state, 1).find("clean.ts   frame " +
                                     std::to_string(firstLost) + "   "),
            std::string::npos)
      << videoLine(state, 1);
  // The strip marks what the reel found lost, and nothing of the clean
  // video.
  const std::vector<FrameIndex> marked = state.videos[0].reel.damagedFrames();
  EXPECT_NE(std::find(marked.begin(), marked.end(), firstLost), marked.end());
  for (const FrameIndex frame : marked) EXPECT_TRUE(lost(frame)) << frame;
  EXPECT_TRUE(state.videos[1].reel.damagedFrames().empty());
}

}  // namespace
}  // namespace drs
