/*
 * Checks how a list of video pairs is read, how it is split into shards, and how the command line
 * asks for both. A list is either taken as a whole, as pairs with absolute paths, or refused as a
 * whole with one message, and the helpers unpack that result so that tests compare plain values.
 * Most lists are strings parsed under a made-up folder, so neither the list nor its videos have to
 * exist. Most tests are tables of cases, each failure naming its case.
 */
#include "app/pair_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/options.h"

namespace drs {
namespace {

// The folder goes before relative paths; the list's own path appears in messages and is compared
// with the outputs.
constexpr char kFolder[] = "/lists";
constexpr char kList[] = "/lists/pairs.csv";

// A path as the system writes it whole: on Linux the same, on Windows
// with its drive and its own separators.
std::string placed(const std::filesystem::path& path) {
  // On Linux this leaves ".." in place, so "/lists/../d.mp4" is expected just as it is spelled.
  return std::filesystem::absolute(path).string();
}

// A path with its separators as the system's own, one at a time.
std::filesystem::path normal(const std::filesystem::path& path) {
  return path.lexically_normal();
}

// A refusal is recorded as a failure with its message, and the empty result then fails the size
// check in the table test.
std::vector<ListedPair> pairsOf(const std::string& text) {
  auto read = parsePairList(text, kFolder, kList);
  if (const auto* refused = std::get_if<std::string>(&read)) {
    ADD_FAILURE() << *refused;
    return {};
  }
  return std::get<std::vector<ListedPair>>(read);
}

// A list that is accepted gives no message, which can't match an expected one, since those all
// begin with the prefix.
std::string refusalOf(const std::string& text) {
  auto read = parsePairList(text, kFolder, kList);
  if (const auto* refused = std::get_if<std::string>(&read)) return *refused;
  return "";
}

// Each list read as the pairs it holds: the paths as opened (relative
// ones from the list's folder), and the line each starts on.
TEST(PairList, ReadsTheLinesOfPairsAsACsvFileQuotesThem) {
  struct Case {
    const char* text;
    std::vector<std::vector<std::string>> pairs;  // first, second, output
    // Counted from 1, with the header, comments and blank lines counted too.
    std::vector<int> lines;
  };
  const std::vector<Case> cases = {
      {"a.mp4,b.mp4,ab.csv",
       {{"/lists/a.mp4", "/lists/b.mp4", "/lists/ab.csv"}},
       {1}},
      {"first,second,output\na.mp4,b.mp4,ab.csv\n",
       {{"/lists/a.mp4", "/lists/b.mp4", "/lists/ab.csv"}},
       {2}},
      {"\xEF\xBB\xBF"
       "First, Second ,OUTPUT\r\na.mp4,b.mp4,ab.json\r\n",
       {{"/lists/a.mp4", "/lists/b.mp4", "/lists/ab.json"}},
       {2}},
      {"# encodes of the week\n\n  a.mp4 , b.mp4\t, out/ab.csv \n"
       "   # the second\n/v/c.mp4,../d.mp4,/r/cd.csv\n",
       {{"/lists/a.mp4", "/lists/b.mp4", "/lists/out/ab.csv"},
        {"/v/c.mp4", "/lists/../d.mp4", "/r/cd.csv"}},
       {3, 5}},
      {"\"my, clip.mp4\",\"say \"\"hi\"\".mp4\" ,\"#1.csv\"\n",
       {{"/lists/my, clip.mp4", "/lists/say \"hi\".mp4", "/lists/#1.csv"}},
       {1}},
      {"\"two\nlines.mp4\",b.mp4,a.csv\nc.mp4,d.mp4,c.csv",
       {{"/lists/two\nlines.mp4", "/lists/b.mp4", "/lists/a.csv"},
        {"/lists/c.mp4", "/lists/d.mp4", "/lists/c.csv"}},
       {1, 3}},
  };
  for (const Case& c : cases) {
    const std::vector<ListedPair> pairs = pairsOf(c.text);
    // Has to hold before the loop below indexes both sides.
    ASSERT_EQ(pairs.size(), c.pairs.size()) << c.text;
    for (std::size_t at = 0; at < pairs.size(); ++at) {
      EXPECT_EQ(pairs[at].first, placed(c.pairs[at][0])) << c.text;
      EXPECT_EQ(pairs[at].second, placed(c.pairs[at][1])) << c.text;
      EXPECT_EQ(pairs[at].output, placed(c.pairs[at][2])) << c.text;
      EXPECT_EQ(pairs[at].line, c.lines[at]) << c.text;
      EXPECT_EQ(pairs[at].number, static_cast<int>(at) + 1);
    }
  }
  // The field as the list has it: blanks around it are dropped, but no folder is put before it.
  EXPECT_EQ(pairsOf(" a.mp4 ,b.mp4,o.csv")[0].written[0], "a.mp4");
}

// A path of the list names a file, whatever it reads like to FFmpeg: the
// list's folder is put before it, the folder the program runs in where
// the list is there.
TEST(PairList, APathReadsAsAFileNotAsAProtocol) {
  const auto read =
      parsePairList("pipe:0,http://host/b.mp4,o.csv", "", "pairs.csv");
  // A refused list makes std::get throw and an empty one makes at() throw, so either fails the
  // test.
  const ListedPair& pair = std::get<std::vector<ListedPair>>(read).at(0);
  // The paths come back absolute, so the expected ones are built from the folder the test runs in.
  const std::filesystem::path here = std::filesystem::current_path();
  EXPECT_EQ(normal(pair.first), normal(here / "pipe:0"));
  EXPECT_EQ(normal(pair.second), normal(here / "http://host/b.mp4"));
  EXPECT_EQ(normal(pair.output), normal(here / "o.csv"));
  EXPECT_EQ(pair.written[0], "pipe:0");
  // A relative folder is itself taken from the current one, so "pipe:0" ends up under "lists"
  // there.
  const auto inFolder = parsePairList("pipe:0,b,c", "lists", "lists/p.csv");
  EXPECT_EQ(normal(std::get<std::vector<ListedPair>>(inFolder).at(0).first),
            normal(here / "lists/pipe:0"));
}

// A list that is not all pairs is refused whole, before anything runs,
// with the line that is wrong.
TEST(PairList, RefusesAListThatIsNotAllPairsNamingTheLine) {
  const std::string prefix = "invalid list of pairs: /lists/pairs.csv ";
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a,b,c\nd,e\n",
       "line 2: a pair is first,second,output, and this line has 2 fields.\n"},
      {"a,b,c,d\n",
       "line 1: a pair is first,second,output, and this line has 4 fields.\n"},
      {"a\n",
       "line 1: a pair is first,second,output, and this line has 1 "
       "field.\n"},
      {"a,b,c\na,,c2\n", "line 2: a path is empty.\n"},
      {"a,b,\"\"\n", "line 1: a path is empty.\n"},
      {"x,y,z\n\"a,b,c\nd,e,f\n", "line 2: a quote is not closed.\n"},
      {"a\"x,b,c\n",
       "line 1: a quote inside a path not quoted (quote the "
       "whole path).\n"},
      {"\"a\"x,b,c\n", "line 1: text after a closing quote.\n"},
      {std::string("a\0b,c,d\n", 8), "line 1: a path holds a NUL byte.\n"},
      {"a,b,o.csv\nc,d,./o.csv\n",
       "line 2: the output ./o.csv is line 1's output too: each pair needs "
       "its own.\n"},
      {"a,b,out/o.csv\nc,d,/lists/x/../out/o.csv\n",
       "line 2: the output /lists/x/../out/o.csv is line 1's output too: each "
       "pair needs its own.\n"},
      {"a,b,c.csv\nc.csv,d,e.csv\n",
       "line 1: the output c.csv is a video of line 2.\n"},
      {"a,b,pairs.csv\n", "line 1: the output pairs.csv is the list itself.\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusalOf(c.text), prefix + c.message) << c.text;
  // Each of these reads without a fault and still has no pair, so the message names no line.
  for (const char* empty : {"", "first,second,output\n", "# none yet\n\n"}) {
    EXPECT_EQ(refusalOf(empty), prefix + "holds no pairs.\n") << empty;
  }
}

TEST(PairList, AListThatCannotBeReadSaysWhy) {
  // The end of the message is the system's own text for a missing file, so "/nx" must not exist
  // where this runs.
  EXPECT_EQ(std::get<std::string>(readPairList("/nx/pairs.csv")),
            "can't read the list of pairs /nx/pairs.csv: No such file or "
            "directory.\n");
  // On Linux a folder can be opened like a file and fails only when read, so it has a message of
  // its own.
  EXPECT_EQ(std::get<std::string>(readPairList("/")),
            "can't read the list of pairs /: it is a folder.\n");
}

TEST(PairList, AShardIsKOfNFromOne) {
  struct Case {
    const char* text;
    std::optional<std::pair<int, int>> shard;
  };
  // K runs from 1 to N, and N to 1000000. Leading zeros are allowed, so "007/10" is 7 of 10, but
  // signs, blanks, fractions and a third part are not. The twenty nines don't fit in 64 bits and
  // must be refused, not wrapped into some smaller count.
  for (const Case& c : std::vector<Case>{
           {"1/1", std::pair{1, 1}},
           {"2/8", std::pair{2, 8}},
           {"8/8", std::pair{8, 8}},
           {"007/10", std::pair{7, 10}},
           {"1000000/1000000", std::pair{1000000, 1000000}},
           {"0/5", std::nullopt},
           {"6/5", std::nullopt},
           {"1/0", std::nullopt},
           {"0/0", std::nullopt},
           {"a/2", std::nullopt},
           {"1/b", std::nullopt},
           {"1/", std::nullopt},
           {"/2", std::nullopt},
           {"", std::nullopt},
           {"2", std::nullopt},
           {"-1/2", std::nullopt},
           {"+1/2", std::nullopt},
           {" 1/2", std::nullopt},
           {"1/2 ", std::nullopt},
           {"1/2/3", std::nullopt},
           {"1.0/2", std::nullopt},
           {"1/1000001", std::nullopt},
           {"1/99999999999999999999", std::nullopt},
       }) {
    const std::optional<Shard> shard = parseShard(c.text);
    // Once both sides agree on whether there is a shard, an empty one has nothing more to compare.
    ASSERT_EQ(shard.has_value(), c.shard.has_value()) << c.text;
    if (!shard) continue;
    EXPECT_EQ(shard->index, c.shard->first) << c.text;
    EXPECT_EQ(shard->count, c.shard->second) << c.text;
  }
}

// Shards 1 to N between them take every pair once, each its K-th, then
// every N-th after it.
TEST(PairList, TheShardsTakeEveryPairOnce) {
  // Positions count from 0: shard 2 of 3 starts at 1 and steps by 3, giving 1 and 4, and the next,
  // 7, is past the seven pairs.
  EXPECT_EQ(pairsOfShard(7, {2, 3}), (std::vector<std::size_t>{1, 4}));
  // With more shards than pairs the later ones are empty, which is no error: shard 3 of 4 would
  // start at position 2 of a list of two.
  EXPECT_EQ(pairsOfShard(2, {3, 4}), std::vector<std::size_t>{});
  for (std::size_t pairs = 0; pairs <= 12; ++pairs) {
    for (int count = 1; count <= 6; ++count) {
      std::vector<std::size_t> all;
      for (int index = 1; index <= count; ++index) {
        for (const std::size_t at : pairsOfShard(pairs, {index, count})) {
          EXPECT_EQ(at % static_cast<std::size_t>(count),
                    static_cast<std::size_t>(index - 1));
          all.push_back(at);
        }
      }
      // Sorted, the positions of all shards must be exactly 0 to pairs - 1. A pair taken twice or
      // left out breaks the size or the match.
      std::sort(all.begin(), all.end());
      ASSERT_EQ(all.size(), pairs);
      for (std::size_t at = 0; at < pairs; ++at) EXPECT_EQ(all[at], at);
    }
  }
}

// Runs the words as a command line and hands back what went to standard output, replacing what
// `printed` held before.
std::variant<Options, Refusal> readWords(std::vector<const char*> words,
                                         std::string& printed) {
  // The first word of a command line is the program's name. The vector is a copy, so the caller's
  // table stays as it was.
  words.insert(words.begin(), "dualreelscope");
  // GoogleTest holds one capture of standard output at a time, so it is ended below before
  // anything else can start another.
  testing::internal::CaptureStdout();
  std::variant<Options, Refusal> options =
      readOptions(static_cast<int>(words.size()), words.data());
  printed = testing::internal::GetCapturedStdout();
  return options;
}

// The list's options with the others that apply to each pair; no manual
// is printed for either.
TEST(PairList, TheCommandLineTakesAListAndAShard) {
  std::string printed;
  const Options plain =
      std::get<Options>(readWords({"--pairs=l.csv"}, printed));
  EXPECT_EQ(plain.pairsFile, "l.csv");
  // A list alone leaves the shard, the metrics file and the first video path unset.
  EXPECT_FALSE(plain.shard || plain.metricsFile || plain.paths[0]);
  EXPECT_EQ(printed, "");
  // The shard comes before the list here, so whether it has a list can be judged only after all
  // the words are read.
  const Options full = std::get<Options>(readWords(
      {"--shard=2/3", "--pair=time", "--pairs=l.csv", "--offset=-4"}, printed));
  ASSERT_TRUE(full.shard);
  EXPECT_EQ(full.shard->index, 2);
  EXPECT_EQ(full.shard->count, 3);
  EXPECT_EQ(full.pairBy, PairBy::Time);
  EXPECT_EQ(full.offset, -4);
  EXPECT_EQ(printed, "");
  // A length for --align is kept in seconds, and --align goes together with pairing by match.
  const Options aligned = std::get<Options>(
      readWords({"--pairs=l.csv", "--align=5", "--pair=matched"}, printed));
  EXPECT_EQ(aligned.alignSeconds, 5.0);
  EXPECT_EQ(aligned.pairBy, PairBy::Matched);
}

// Refused with the message that says what the option takes, before the
// list is read; still no manual.
TEST(PairList, TheCommandLineRefusesABadListOrShard) {
  std::string printed;
  // Shared by shards out of range, such as 5/4, and by those that don't parse at all.
  const std::string badShard =
      "invalid shard: use --shard=K/N, the K-th of N shares from 1, such as "
      "--shard=2/8.\n";
  struct Refused {
    std::vector<const char*> words;
    std::string message;
  };
  // A shard that is valid in itself is still refused without a list, even beside two videos and
  // --metrics. "--shards=1/2" is an unknown option, not a longer spelling of --shard.
  for (const Refused& c : std::vector<Refused>{
           {{"--pairs=l.csv", "--shard=0/4"}, badShard},
           {{"--pairs=l.csv", "--shard=5/4"}, badShard},
           {{"--pairs=l.csv", "--shard=1/0"}, badShard},
           {{"--pairs=l.csv", "--shard=x"}, badShard},
           {{"--pairs=l.csv", "--shard="}, badShard},
           {{"--shard=1/2"},
            "--shard=K/N takes a share of a list: give the list too, as "
            "--pairs=LIST.csv.\n"},
           {{"--shard=1/2", "a.mp4", "b.mp4", "--metrics=m.csv"},
            "--shard=K/N takes a share of a list: give the list too, as "
            "--pairs=LIST.csv.\n"},
           {{"--pairs="},
            "invalid list of pairs: name a file, such as --pairs=pairs.csv.\n"},
           {{"--pairs=l.csv", "a.mp4"},
            "usage: dualreelscope --pairs=LIST.csv [--shard=K/N] "
            "[--offset=N|--align[=S]] [--pair=time|matched]\n"},
           {{"--pairs=l.csv", "--metrics=m.csv"},
            "choose --metrics or --pairs: --pairs names each pair's file in "
            "its list.\n"},
           {{"--pairs=l.csv", "--align", "--offset=2"},
            "choose --align or --offset: --align finds the offset itself.\n"},
           {{"--pairs=l.csv", "--pair=frames"},
            "invalid pairing: use --pair=number (the default), --pair=time or "
            "--pair=matched.\n"},
           {{"--pairs=l.csv", "--shards=1/2"},
            "unknown option: --shards=1/2\n"},
       }) {
    const std::variant<Options, Refusal> refused = readWords(c.words, printed);
    // Stops here if the words were accepted, since std::get below would throw.
    ASSERT_TRUE(std::holds_alternative<Refusal>(refused)) << c.message;
    EXPECT_EQ(std::get<Refusal>(refused).message, c.message);
    EXPECT_FALSE(std::get<Refusal>(refused).waitsForKey);
    // The message travels in the Refusal alone; nothing is written to standard output while the
    // words are read.
    EXPECT_EQ(printed, "") << c.message;
  }
}

}  // namespace
}  // namespace drs
