// --matrix=, --range=, --primaries= and --transfer=: one name for both
// videos, two for each, one after a comma for the second alone; anything
// else refused with the names that are known.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/options.h"

namespace drs {
namespace {

// Feeds option words through readOptions as a command line and checks the settings for the two
// videos, or the refusal, that comes back. read puts the program's name in front, as argv has it,
// and returns whichever of the two it was given. The first test compares the settings video by
// video with a table; the second checks the start of the refusal's message. Each asserts which
// kind the variant holds before std::get, which throws on the wrong one.
std::variant<Options, Refusal> read(std::vector<const char*> words) {
  words.insert(words.begin(), "dualreelscope");
  testing::internal::CaptureStdout();  // the manual and key list
  std::variant<Options, Refusal> options =
      readOptions(static_cast<int>(words.size()), words.data());
  // This ends the capture as well as fetching the text, which is dropped. gtest allows one capture
  // of stdout at a time, so the next row's read would abort without it.
  testing::internal::GetCapturedStdout();
  return options;
}

struct Given {
  std::vector<const char*> words;
  PairTagSettings expected;
};

TagSettings matrix(AVColorSpace value) {
  TagSettings settings;
  settings.matrix = value;
  return settings;
}

// Argument-dependent lookup does not find an operator in an unnamed namespace, so EXPECT_EQ or the
// comparison of std::array could not use it. The test therefore calls it directly inside
// EXPECT_TRUE, one video at a time.
bool operator==(const TagSettings& a, const TagSettings& b) {
  return a.matrix == b.matrix && a.fullRange == b.fullRange &&
         a.primaries == b.primaries && a.transfer == b.transfer;
}

TEST(TagOptions, SetBothEachOrEitherVideo) {
  TagSettings all;
  all.matrix = AVCOL_SPC_BT2020_CL;
  all.fullRange = true;
  all.primaries = AVCOL_PRI_SMPTE432;
  all.transfer = AVCOL_TRC_ARIB_STD_B67;
  TagSettings limited;
  limited.fullRange = false;
  TagSettings full;
  full.fullRange = true;
  TagSettings pq;
  pq.transfer = AVCOL_TRC_SMPTE2084;
  TagSettings p470;
  p470.primaries = AVCOL_PRI_BT470BG;
  // With a comma, an empty side leaves that video unset. A later option replaces the whole pair:
  // --matrix=601 and then --matrix=,709 leaves the first video unset, not at 601.
  for (const Given& given : std::vector<Given>{
           {{"a.mp4", "b.mp4"}, {}},
           {{"--matrix=709"},
            {matrix(AVCOL_SPC_BT709), matrix(AVCOL_SPC_BT709)}},
           {{"--matrix=709,601"},
            {matrix(AVCOL_SPC_BT709), matrix(AVCOL_SPC_SMPTE170M)}},
           {{"--matrix=,601"}, {TagSettings{}, matrix(AVCOL_SPC_SMPTE170M)}},
           {{"--matrix=fcc,"}, {matrix(AVCOL_SPC_FCC), TagSettings{}}},
           {{"--range=tv,pc"}, {limited, full}},
           {{"--range=full"}, {full, full}},
           {{"--transfer=,pq"}, {TagSettings{}, pq}},
           {{"--primaries=470bg,"}, {p470, TagSettings{}}},
           {{"--matrix=2020c", "--range=pc", "--primaries=display-p3",
             "--transfer=hlg"},
            {all, all}},
           // The last one given counts, as with every other option.
           {{"--matrix=601", "--matrix=,709"},
            {TagSettings{}, matrix(AVCOL_SPC_BT709)}},
       }) {
    const std::variant<Options, Refusal> options = read(given.words);
    ASSERT_TRUE(std::holds_alternative<Options>(options)) << given.words[0];
    const PairTagSettings& got = std::get<Options>(options).tagSettings;
    // read worked on its own copy of the words, so words[0] is still the row's first option and
    // not the program's name.
    EXPECT_TRUE(got[0] == given.expected[0]) << given.words[0];
    EXPECT_TRUE(got[1] == given.expected[1]) << given.words[0];
  }
}

TEST(TagOptions, AnythingElseIsRefusedWithTheKnownNames) {
  struct Refused {
    const char* word;
    const char* message;
  };
  // At least one name is needed, so a lone comma is refused although 709, with nothing after it is
  // not. One unknown name refuses the whole option, on either side of the comma, and a leading
  // space is not trimmed.
  for (const Refused& c : std::vector<Refused>{
           {"--matrix=",
            "invalid matrix: use 601, 709, 2020, 2020c, 240m, fcc; "
            "--matrix=709 for both videos, --matrix=709,601 for each, "
            "--matrix=,601 for the second alone.\n"},
           {"--matrix=,", "invalid matrix: use 601, 709, "},
           {"--matrix=bt709", "invalid matrix: use 601, 709, "},
           {"--matrix=709,601,2020", "invalid matrix: use 601, 709, "},
           {"--matrix=709,x", "invalid matrix: use 601, 709, "},
           {"--matrix=x,709", "invalid matrix: use 601, 709, "},
           {"--matrix= 709", "invalid matrix: use 601, 709, "},
           {"--range=studio",
            "invalid range: use limited, tv, full, pc; --range=full for both "
            "videos, --range=full,limited for each, --range=,limited for the "
            "second alone.\n"},
           {"--primaries=p3",
            "invalid primaries: use 709, 601, 170m, 470bg, 470m, 240m, 2020, "
            "dci-p3, display-p3; "},
           {"--transfer=gamma",
            "invalid transfer: use 709, 601, srgb, pq, hlg, linear, gamma22, "
            "gamma28, 240m; "},
       }) {
    const std::variant<Options, Refusal> refused = read({c.word, "a", "b"});
    ASSERT_TRUE(std::holds_alternative<Refusal>(refused)) << c.word;
    const auto& refusal = std::get<Refusal>(refused);
    // rfind from position 0 can match only at the very start, so this is a prefix test. It lets
    // most rows give just the beginning of the message.
    EXPECT_EQ(refusal.message.rfind(c.message, 0), 0U)
        << c.word << ": " << refusal.message;
    // As every other value refused: no key is waited for.
    EXPECT_FALSE(refusal.waitsForKey);
  }
}

}  // namespace
}  // namespace drs
