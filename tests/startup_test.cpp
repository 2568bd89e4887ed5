/*
 * Checks how the words of a command line become the settings the player starts with. Small parsers
 * for the view, cache size, offset and start are tried on tables of texts, where an empty optional
 * means the text must be refused. The prompts for missing paths run on string streams in place of
 * the console, so both what is asked and what is read can be compared. One test then sends whole
 * command lines through readOptions, which yields either an Options record or a Refusal with its
 * message.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace drs {
namespace {

// The program's name goes in front because the parser, like main, takes the first word for the
// program and not for an argument. The list is taken by value, so a case's own words stay as they
// were.
cv::CommandLineParser parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "dualreelscope");
  return {static_cast<int>(arguments.size()), arguments.data(),
          commandLineKeys};
}

TEST(Startup, KeysAndManualAreTheirExactTexts) {
  EXPECT_EQ(std::string(commandLineKeys).size(), 175U);
  const std::string manual = userManual;
  // The two sizes and the line count hold together: 23 lines of 39 characters and a newline each
  // make 23 * 40 = 920, so the last line ends in a newline too. A changed line must keep its
  // width, and an added one moves both totals.
  EXPECT_EQ(manual.size(), 920U);
  std::istringstream lines(manual);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    EXPECT_EQ(line.size(), 39U) << line;
    ++count;
  }
  EXPECT_EQ(count, 23);
}

TEST(Startup, WindowTitleNamesBothPaths) {
  EXPECT_EQ(buildWindowTitle("a.mp4", "b.mp4"),
            "Dualreelscope by Quelmo - [1]a.mp4  [2]b.mp4");
}

TEST(Startup, InitialViewIsOneToSixAndThreeByDefault) {
  struct Case {
    std::vector<const char*> arguments;
    std::optional<int> view;
  };
  // The edges matter here: 1 and 6 are read, 0 and 7 refused. 2147483648 is one more than a 32-bit
  // int holds, and must be refused, not wrapped round.
  for (const Case& c : std::vector<Case>{
           {{"a", "b"}, 3},
           {{"a", "b", "-v=2"}, 2},
           {{"--view=4", "a", "b"}, 4},
           {{"-v=1"}, 1},
           {{"-v=0"}, std::nullopt},
           {{"-v=5"}, 5},
           {{"-v=6"}, 6},
           {{"-v=7"}, std::nullopt},
           {{"-v=-1"}, std::nullopt},
           {{"-v=2147483648"}, std::nullopt},
           {{"-v=abc"}, std::nullopt},
       }) {
    EXPECT_EQ(readInitialView(parse(c.arguments)), c.view)
        << c.arguments.back();
  }
}

// Both calls share one stream, so the second reads on where the first stopped. Leading blanks are
// skipped, and the word after the two paths is left over.
TEST(Startup, MissingPathsAreAskedForOneWordAtATime) {
  std::istringstream in("  first.mp4 second.mp4 rest\n");
  std::ostringstream out;
  EXPECT_EQ(obtainPath(std::nullopt, "video file #1: ", in, out), "first.mp4");
  EXPECT_EQ(obtainPath(std::nullopt, "video file #2: ", in, out), "second.mp4");
  EXPECT_EQ(out.str(), "video file #1: video file #2: ");
}

// A given path keeps its blank and prints no prompt. The second call still gets the stream's first
// word, which shows that the first call read nothing.
TEST(Startup, GivenPathsAreTakenWithoutAsking) {
  std::istringstream in("other.mp4");
  std::ostringstream out;
  EXPECT_EQ(obtainPath("my clip.mp4", "video file #1: ", in, out),
            "my clip.mp4");
  EXPECT_EQ(obtainPath(std::nullopt, "video file #2: ", in, out), "other.mp4");
  EXPECT_EQ(out.str(), "video file #2: ");
}

TEST(Startup, EndOfInputAtAPromptLeavesThePathEmpty) {
  std::istringstream in("");
  std::ostringstream out;
  EXPECT_EQ(obtainPath(std::nullopt, "video file #1: ", in, out), "");
}

// The whole command line into one record: its defaults, every option
// read, and the first refusal in the order they are looked at.
TEST(Startup, TheCommandLineReadsIntoOneRecord) {
  const auto read = [](std::vector<const char*> words) {
    words.insert(words.begin(), "dualreelscope");
    // Each capture must be ended before the next begins, since GoogleTest allows one at a time on
    // stdout.
    testing::internal::CaptureStdout();  // the manual and key list
    std::variant<Options, Refusal> options =
        readOptions(static_cast<int>(words.size()), words.data());
    testing::internal::GetCapturedStdout();
    return options;
  };
  // std::get throws if the result is a Refusal, so a refused line fails the test here.
  const Options plain = std::get<Options>(read({"a.mp4"}));
  EXPECT_EQ(plain.view, 3);
  EXPECT_EQ(plain.paths[0], "a.mp4");
  EXPECT_EQ(plain.paths[1], std::nullopt);
  EXPECT_FALSE(plain.budgetBytes || plain.start || plain.metricsFile);
  EXPECT_EQ(plain.offset, 0);
  EXPECT_EQ(plain.pairBy, PairBy::Number);
  EXPECT_EQ(plain.toneCurve, ToneCurve::Bt2390);
  const Options full = std::get<Options>(
      read({"--cache=1G", "a.mp4", "-v=6", "--offset=-2", "--start=4.5s",
            "--pair=time", "--save-dir=shots", "--tonemap=reinhard", "b.mp4"}));
  EXPECT_EQ(full.toneCurve, ToneCurve::Reinhard);
  EXPECT_EQ(full.view, 6);
  EXPECT_EQ(full.budgetBytes, std::size_t{1} << 30U);
  EXPECT_EQ(full.offset, -2);
  EXPECT_EQ(full.start->seconds, 4.5);
  EXPECT_EQ(full.pairBy, PairBy::Time);
  EXPECT_EQ(full.saveFolder, "shots");
  EXPECT_EQ(full.paths[1], "b.mp4");
  const Options batch =
      std::get<Options>(read({"--metrics=-", "a.mp4", "b.mp4"}));
  EXPECT_EQ(batch.metricsFile, "-");
  struct Refused {
    std::vector<const char*> words;
    const char* start;
    bool waitsForKey;
  };
  // Each of the first six rows holds two bad options and names the one refused first. The loser of
  // one row is the winner of the next, which chains the order: unknown words, view, cache, offset,
  // start, pairing, metrics.
  for (const Refused& c : std::vector<Refused>{
           {{"--ofset=3", "-v=9"}, "unknown option: --ofset=3\n", false},
           {{"-v=9", "--cache=x"}, "invalid view: ", false},
           {{"--cache=x", "--offset=y"}, "invalid cache size: ", false},
           {{"--offset=y", "--start=z"}, "invalid offset: ", false},
           {{"--start=z", "--pair=w"}, "invalid start: ", false},
           {{"--pair=w", "--metrics="}, "invalid pairing: ", false},
           {{"--metrics=", "a", "b"}, "invalid metrics file: ", false},
           {{"--metrics=rows.csv", "a"},
            "usage: dualreelscope --metrics=",
            false},
           {{"--save-dir=", "a", "b"}, "invalid save folder: ", false},
           {{"--tonemap=aces", "a", "b"},
            "invalid tone mapping: use --tonemap= with one of bt2390, hable, "
            "mobius, reinhard, clip (bt2390 by default).\n",
            false},
       }) {
    const std::variant<Options, Refusal> refused = read(c.words);
    ASSERT_TRUE(std::holds_alternative<Refusal>(refused)) << c.start;
    // Searching backwards from position 0 can match only at the very start, so a row need give no
    // more than the message's opening words.
    EXPECT_EQ(std::get<Refusal>(refused).message.rfind(c.start, 0), 0U)
        << std::get<Refusal>(refused).message;
    EXPECT_EQ(std::get<Refusal>(refused).waitsForKey, c.waitsForKey);
  }
}

TEST(Startup, CacheSizesReadAsPowersOf1024) {
  struct Case {
    const char* text;
    std::optional<std::size_t> bytes;
  };
  constexpr std::size_t kMiB = std::size_t{1} << 20U;
  // A fraction is scaled before it becomes bytes: 1.5G is 1.5 * 2^30, the same as 3 * 2^29.
  // Without a suffix the number counts bytes. 1e30 is beyond what a 64-bit size holds.
  for (const Case& c : std::vector<Case>{
           {"2G", std::size_t{2} << 30U},
           {"2g", std::size_t{2} << 30U},
           {"1.5G", std::size_t{3} << 29U},
           {"512M", 512 * kMiB},
           {"512MB", 512 * kMiB},
           {"512MiB", 512 * kMiB},
           {"64K", 64 * 1024},
           {"1000000", 1000000},
           {"", std::nullopt},
           {"G", std::nullopt},
           {"0", std::nullopt},
           {"-1G", std::nullopt},
           {"2X", std::nullopt},
           {"2GG", std::nullopt},
           {"1e30", std::nullopt},
           {"nanG", std::nullopt},
       }) {
    EXPECT_EQ(parseByteSize(c.text), c.bytes) << c.text;
  }
}

// The option is taken out before the command line is read, so that the
// key list stays as it is printed.
TEST(Startup, TheCacheOptionIsTakenOutOfTheCommandLine) {
  const char* const argv[] = {"dualreelscope", "a.mp4", "--cache=2G", "b.mp4"};
  std::string cache;
  bool given = false;
  EXPECT_EQ(withoutCacheOption(4, argv, cache, given),
            (std::vector<std::string>{"dualreelscope", "a.mp4", "b.mp4"}));
  EXPECT_TRUE(given);
  EXPECT_EQ(cache, "2G");
  const char* const plain[] = {"dualreelscope", "a.mp4"};
  // The flag is still true from the call before, so this shows that a line without the option
  // clears it.
  withoutCacheOption(2, plain, cache, given);
  EXPECT_FALSE(given);
}

// --offset=N is taken out as --cache is, the last given counting, and
// read as a whole number of frames either way.
TEST(Startup, TheOffsetIsAWholeNumberOfFramesEitherWay) {
  std::vector<std::string> words{"dualreelscope", "--offset=1", "a.mp4",
                                 "--offset=-3", "b.mp4"};
  EXPECT_EQ(takeOption(words, "--offset="), "-3");
  EXPECT_EQ(words,
            (std::vector<std::string>{"dualreelscope", "a.mp4", "b.mp4"}));
  // The first call removed both offsets from the list itself, so nothing is left to find.
  EXPECT_EQ(takeOption(words, "--offset="), std::nullopt);
  struct Case {
    const char* text;
    std::optional<FrameIndex> frames;
  };
  for (const Case& c :
       {Case{"12", 12}, Case{"-3", -3}, Case{"+4", 4}, Case{"0", 0},
        Case{"", std::nullopt}, Case{"-", std::nullopt},
        Case{"1.5", std::nullopt}, Case{"3x", std::nullopt},
        Case{" 3", std::nullopt}, Case{"99999999999999999999", std::nullopt}}) {
    // The quotes make the empty text and the leading blank visible in a failure.
    EXPECT_EQ(parseFrameCount(c.text), c.frames) << '"' << c.text << '"';
  }
}

TEST(Startup, TheStartIsAFrameFromZeroOrSeconds) {
  struct Case {
    const char* text;
    std::optional<FrameIndex> frame;
    std::optional<double> seconds;
  };
  // A plain whole number is a frame, and a number ending in s is seconds, with the frame left at
  // 0. That is why 12.5 is refused while 12.5s is read. 1e999 is too large for a double.
  for (const Case& c :
       {Case{"120", 120, std::nullopt}, Case{"0", 0, std::nullopt},
        Case{"12.5s", 0, 12.5}, Case{"3s", 0, 3.0},
        Case{"-3", std::nullopt, std::nullopt},
        Case{"-1s", std::nullopt, std::nullopt},
        Case{"s", std::nullopt, std::nullopt},
        Case{"12.5", std::nullopt, std::nullopt},
        Case{"1e999s", std::nullopt, std::nullopt},
        Case{"2.5ss", std::nullopt, std::nullopt},
        Case{"", std::nullopt, std::nullopt}}) {
    const std::optional<StartPlace> place = parseStart(c.text);
    EXPECT_EQ(place.has_value(), c.frame.has_value()) << c.text;
    // An empty frame marks a text to be refused, so there is nothing further to compare.
    if (!place || !c.frame) continue;
    EXPECT_EQ(place->frame, *c.frame) << c.text;
    EXPECT_EQ(place->seconds, c.seconds) << c.text;
  }
}

}  // namespace
}  // namespace drs
