// Which tags each video of a pair is converted by: its own, the other's,
// the guess for the larger, or what the command line sets; and the
// label's words for where they came from.

#include "frame/tag_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace drs {
namespace {

// Runs chooseTags over a table of video pairs and checks both the value each video ends up with
// and the source recorded for it. untagged and tagged build the streams of a row, matrixSet a
// command line's setting and side an expected outcome; cases joins them, and the one test body
// runs once per row. The rows fix an order for each value by itself: a setting wins over the
// video's own tag, that over the other video's tag, and a guess comes last. Constants are built
// from those above them, so their order matters.
const cv::Size kSource(1280, 720);
const cv::Size kRendition(480, 270);
const cv::Size kPal(720, 576);

// Only the matrix carries a guess here, and its tagged flag is left alone. The primaries expected
// as guessed vary with the sizes in the pair, so they have to come out of chooseTags, not from
// this input.
ColourTags untagged(cv::Size size) {
  ColourTags tags;
  tags.width = size.width;
  tags.height = size.height;
  tags.format = AV_PIX_FMT_YUV420P;
  // As tagsOf leaves an untagged stream: its own size's guess.
  tags.matrix = guessedMatrix(size.width, size.height);
  return tags;
}

ColourTags tagged(cv::Size size, AVColorSpace matrix, bool fullRange,
                  AVColorPrimaries primaries,
                  AVColorTransferCharacteristic transfer) {
  ColourTags tags = untagged(size);
  tags.matrix = matrix;
  tags.matrixTagged = true;
  tags.fullRange = fullRange;
  tags.rangeTagged = true;
  tags.primaries = primaries;
  tags.primariesTagged = true;
  tags.transfer = transfer;
  tags.transferTagged = true;
  return tags;
}

const ColourTags kHd709 =
    tagged(kSource, AVCOL_SPC_BT709, false, AVCOL_PRI_BT709, AVCOL_TRC_BT709);

// One side's outcome: the values converted by and where each came from.
struct Side {
  AVColorSpace matrix;
  bool fullRange;
  AVColorPrimaries primaries;
  AVColorTransferCharacteristic transfer;
  // The four sources keep the order of the values above: matrix, range, primaries, transfer. side
  // and the source arrays rely on it, as the struct is filled by position.
  TagSource matrixFrom;
  TagSource rangeFrom;
  TagSource primariesFrom;
  TagSource transferFrom;
  // For Y'CbCr the label names a source only for values the video was not tagged with: nothing
  // when all four are tagged, the source alone when all four share it, as in (set), and otherwise
  // each source after its values, as in (matrix set).
  const char* described;
};

struct Case {
  const char* name;
  ColourTags found1;
  ColourTags found2;
  TagSettings set1;
  TagSettings set2;
  Side expected1;
  Side expected2;
};

constexpr TagSource kTagged = TagSource::Tagged;
constexpr TagSource kGuessed = TagSource::Guessed;
constexpr TagSource kOther = TagSource::FromOther;
constexpr TagSource kSet = TagSource::Set;

const Side kSourceAsTagged{AVCOL_SPC_BT709, false,   AVCOL_PRI_BT709,
                           AVCOL_TRC_BT709, kTagged, kTagged,
                           kTagged,         kTagged, "yuv420p BT.709 limited"};

TagSettings matrixSet(AVColorSpace matrix) {
  TagSettings settings;
  settings.matrix = matrix;
  return settings;
}

Side side(AVColorSpace matrix, bool fullRange, AVColorPrimaries primaries,
          AVColorTransferCharacteristic transfer,
          std::array<TagSource, 4> sources, const char* described) {
  return {matrix,     fullRange,  primaries,  transfer, sources[0],
          sources[1], sources[2], sources[3], described};
}

constexpr std::array<TagSource, 4> kAllFromOther{kOther, kOther, kOther,
                                                 kOther};
constexpr std::array<TagSource, 4> kAllGuessed{kGuessed, kGuessed, kGuessed,
                                               kGuessed};
constexpr std::array<TagSource, 4> kMatrixSet{kSet, kTagged, kTagged, kTagged};

std::vector<Case> cases() {
  TagSettings everything;
  everything.matrix = AVCOL_SPC_BT2020_NCL;
  everything.fullRange = true;
  everything.primaries = AVCOL_PRI_BT2020;
  everything.transfer = AVCOL_TRC_LINEAR;
  // The tag differs from SMPTE170M, the guess for 480x270, so when the other video ends up with
  // BT470BG it can only have come from this tag. The label cannot tell the two apart, as both read
  // BT.601.
  ColourTags matrixOnly = untagged(kRendition);
  matrixOnly.matrix = AVCOL_SPC_BT470BG;
  matrixOnly.matrixTagged = true;
  ColourTags picture = tagged(kRendition, AVCOL_SPC_RGB, true, AVCOL_PRI_BT709,
                              AVCOL_TRC_IEC61966_2_1);
  picture.format = AV_PIX_FMT_RGB24;
  // The matrix still holds AVCOL_SPC_RGB but no longer counts as tagged, so the row expects the
  // guess, SMPTE170M, in its place. Range, primaries and transfer stay tagged, and even so the
  // other video must take none of them.
  picture.matrixTagged = false;
  const TagSettings none;
  const TagSettings set601 = matrixSet(AVCOL_SPC_SMPTE170M);
  const Side hdFromOther =
      side(AVCOL_SPC_BT709, false, AVCOL_PRI_BT709, AVCOL_TRC_BT709,
           kAllFromOther, "yuv420p BT.709 limited (from the other)");
  // Alone, the 480x270 video would be guessed as BT.601; beside a 1280x720 one both take BT.709,
  // so an untagged pair is not converted by two different guesses.
  const Side hdGuessed =
      side(AVCOL_SPC_BT709, false, AVCOL_PRI_BT709, AVCOL_TRC_BT709,
           kAllGuessed, "yuv420p BT.709 limited (guessed)");
  // The larger video here is 720x576, which brings BT470BG primaries. Two 480x270 videos get
  // SMPTE170M primaries instead, as rows further down expect.
  const Side sdGuessed =
      side(AVCOL_SPC_SMPTE170M, false, AVCOL_PRI_BT470BG, AVCOL_TRC_BT709,
           kAllGuessed, "yuv420p BT.601 limited (guessed)");
  // The tagged video in this row is BT.709 limited, so all four values differ from its tags and an
  // ignored setting would show.
  const Side allSet =
      side(AVCOL_SPC_BT2020_NCL, true, AVCOL_PRI_BT2020, AVCOL_TRC_LINEAR,
           {kSet, kSet, kSet, kSet}, "yuv420p BT.2020 full (set)");
  const Side set601OverTags =
      side(AVCOL_SPC_SMPTE170M, false, AVCOL_PRI_BT709, AVCOL_TRC_BT709,
           kMatrixSet, "yuv420p BT.601 limited (matrix set)");
  return {
      {"untagged_rendition_takes_its_tagged_source", kHd709,
       untagged(kRendition), none, none, kSourceAsTagged, hdFromOther},
      {"either_side_gives", untagged(kRendition), kHd709, none, none,
       hdFromOther, kSourceAsTagged},
      {"neither_tagged_both_take_the_larger_ones_guess", untagged(kRendition),
       untagged(kSource), none, none, hdGuessed, hdGuessed},
      {"neither_tagged_and_both_small_take_bt601", untagged(kRendition),
       untagged(kPal), none, none, sdGuessed, sdGuessed},
      {"one_value_tagged_the_rest_guessed_for_both", matrixOnly,
       untagged(kRendition), none, none,
       side(AVCOL_SPC_BT470BG, false, AVCOL_PRI_SMPTE170M, AVCOL_TRC_BT709,
            {kTagged, kGuessed, kGuessed, kGuessed},
            "yuv420p BT.601 limited (range, primaries, transfer guessed)"),
       side(AVCOL_SPC_BT470BG, false, AVCOL_PRI_SMPTE170M, AVCOL_TRC_BT709,
            {kOther, kGuessed, kGuessed, kGuessed},
            "yuv420p BT.601 limited (matrix from the other; range, "
            "primaries, transfer guessed)")},
      {"set_for_both", kHd709, untagged(kRendition), everything, everything,
       allSet, allSet},
      {"set_for_each", kHd709, kHd709, matrixSet(AVCOL_SPC_BT709), set601,
       side(AVCOL_SPC_BT709, false, AVCOL_PRI_BT709, AVCOL_TRC_BT709,
            kMatrixSet, "yuv420p BT.709 limited (matrix set)"),
       set601OverTags},
      {"set_for_the_second_alone", kHd709, untagged(kRendition), none, set601,
       kSourceAsTagged,
       side(AVCOL_SPC_SMPTE170M, false, AVCOL_PRI_BT709, AVCOL_TRC_BT709,
            {kSet, kOther, kOther, kOther},
            "yuv420p BT.601 limited (matrix set; range, primaries, transfer "
            "from the other)")},
      // An RGB picture's range tells nothing of the other's Y'CbCr.
      {"an_rgb_picture_gives_no_tags", picture, untagged(kRendition), none,
       none,
       side(AVCOL_SPC_SMPTE170M, true, AVCOL_PRI_BT709, AVCOL_TRC_IEC61966_2_1,
            {kGuessed, kTagged, kTagged, kTagged}, "rgb24 RGB"),
       side(AVCOL_SPC_SMPTE170M, false, AVCOL_PRI_SMPTE170M, AVCOL_TRC_BT709,
            kAllGuessed, "yuv420p BT.601 limited (guessed)")},
      // A setting is for its own video: the other takes the stream's tag.
      {"what_is_set_over_a_tag_is_not_given_to_the_other", untagged(kRendition),
       kHd709, none, set601, hdFromOther, set601OverTags},
  };
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Case. Without
// it a failing row would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class TagChoice : public ::testing::TestWithParam<Case> {};

TEST_P(TagChoice, TakesTheSettingTheTagTheOthersOrTheLargersGuess) {
  const Case& c = GetParam();
  const std::array<ColourTags, 2> found = {c.found1, c.found2};
  const std::array<ChosenTags, 2> chosen = chooseTags(found, {c.set1, c.set2});
  for (std::size_t side = 0; side < 2; ++side) {
    SCOPED_TRACE("video " + std::to_string(side + 1));
    const Side& want = side == 0 ? c.expected1 : c.expected2;
    const ChosenTags& got = chosen[side];
    EXPECT_EQ(got.tags.matrix, want.matrix);
    EXPECT_EQ(got.tags.fullRange, want.fullRange);
    EXPECT_EQ(got.tags.primaries, want.primaries);
    EXPECT_EQ(got.tags.transfer, want.transfer);
    // got.matrix is where the value came from, got.tags.matrix the value itself. Values alone
    // would not do: a 1280x720 video comes out as BT.709 whether that was tagged or guessed.
    EXPECT_EQ(got.matrix, want.matrixFrom);
    EXPECT_EQ(got.range, want.rangeFrom);
    EXPECT_EQ(got.primaries, want.primariesFrom);
    EXPECT_EQ(got.transfer, want.transferFrom);
    EXPECT_EQ(describe(got), want.described);
    // What is not a colour tag stays the frame's own.
    EXPECT_EQ(got.tags.width, found[side].width);
    EXPECT_EQ(got.tags.format, found[side].format);
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, TagChoice, ::testing::ValuesIn(cases()),
                         [](const auto& info) {
                           // gtest takes only letters, digits and underscores in these names, and
                           // each must be unique within the suite, so a new row's name has to keep
                           // to that.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace drs
