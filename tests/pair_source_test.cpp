/*
 * Plays two generated clips of different length through a PairSource and checks which frames it
 * hands out together. The fixture writes the clips anew for each case; the test opens a reader on
 * both, gives them to the source and calls next() until it returns nothing. The clips' pictures
 * show their own index, so a wrong picture under a right number is caught too.
 */
#include "measure/pair_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "tests/decoded.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

constexpr int kFirstFrames = 10;
constexpr int kSecondFrames = 12;
const cv::Size kClipSize{128, 64};

struct PairingCase {
  const char* name;
  FrameIndex offset;
  // 0 reads on the asking thread, 4 ahead of it; the pairs must come out the same.
  std::size_t framesAhead;
  FrameIndex firstOfPair0;
  FrameIndex secondOfPair0;
  FrameIndex pairs;  // until the shorter of the two runs out
};

void PrintTo(const PairingCase& pairing, std::ostream* out) {
  *out << pairing.name;
}

class PairSourcePairs : public ::testing::TestWithParam<PairingCase> {
 protected:
  void SetUp() override {
    fixtures::ClipSpec recipe;
    recipe.size = kClipSize;
    recipe.frames = kFirstFrames;
    ASSERT_TRUE(fixtures::writeClip(first, recipe));
    // The first clip kept the recipe's default reel, which the test reads back as kFirstReel.
    recipe.frames = kSecondFrames;
    recipe.reel = fixtures::kSecondReel;
    ASSERT_TRUE(fixtures::writeClip(second, recipe));
  }
  static std::unique_ptr<Reader> open(const std::string& path) {
    ReaderOptions options;
    options.kind = ReaderKind::Ffmpeg;
    return openReader(path, options);
  }
  // Declared before the two paths, whose initializers ask it for their names.
  fixtures::TempDir dir;
  std::string first = dir.file("first.avi");
  std::string second = dir.file("second.avi");
};

// Pair k holds the frames that the pairing names, each showing that very
// index, in order, until the shorter video ends; read ahead on threads
// of their own or on the asking thread alike.
TEST_P(PairSourcePairs, YieldPairKsFramesInOrder) {
  const PairingCase& pairing = GetParam();
  Pairing byNumber;
  byNumber.offset = pairing.offset;
  PairSource source(open(first), open(second), byNumber, pairing.framesAhead);
  EXPECT_EQ(source.expectedPairs(), static_cast<double>(pairing.pairs));
  FrameIndex count = 0;
  while (std::optional<FramePair> pair = source.next()) {
    // Stops at the first pair out of number, as the checks below reckon from count.
    ASSERT_EQ(pair->pair, count);
    EXPECT_EQ(pair->first.index, pairing.firstOfPair0 + count);
    EXPECT_EQ(pair->second.index, pairing.secondOfPair0 + count);
    EXPECT_EQ(fixtures::shownIndex(testing::pictureOf(pair->first.frame),
                                   fixtures::kFirstReel),
              pair->first.index);
    EXPECT_EQ(fixtures::shownIndex(testing::pictureOf(pair->second.frame),
                                   fixtures::kSecondReel),
              pair->second.index);
    ++count;
  }
  EXPECT_EQ(count, pairing.pairs);
  EXPECT_FALSE(source.next()) << "ended stays ended";
}

// Offset 3 leaves min(10, 12 - 3) = 9 pairs; offset -2 starts at the first's frame 2 and leaves
// min(10 - 2, 12) = 8; offset 12 leaves none.
INSTANTIATE_TEST_SUITE_P(
    Offsets, PairSourcePairs,
    ::testing::Values(
        PairingCase{"Level", 0, 0, 0, 0, kFirstFrames},
        PairingCase{"SecondAhead", 3, 0, 0, 3, kFirstFrames - 1},
        PairingCase{"FirstAhead", -2, 0, 2, 0, kFirstFrames - 2},
        PairingCase{"LevelReadAhead", 0, 4, 0, 0, kFirstFrames},
        PairingCase{"SecondAheadReadAhead", 3, 4, 0, 3, kFirstFrames - 1},
        PairingCase{"PastTheEnd", kSecondFrames, 4, 0, kSecondFrames, 0}),
    [](const ::testing::TestParamInfo<PairingCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace drs
