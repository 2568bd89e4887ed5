// A list of pairs run in the process as the program runs it: each pair's
// file as --metrics writes it, a pair that fails told while the others go
// on, and the shards of one list writing together what one run writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/batch.h"
#include "app/options.h"
#include "app/startup.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 6;
const cv::Size kSize{64, 48};

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Every file under the folder by its path within it, with its bytes.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).generic_string()] =
          contentOf(entry.path());
  }
  return files;
}

class PairRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(media);
    // Clips of frames that show their index, in either reel's colour.
    for (const auto& [name, reel] : std::vector<std::pair<std::string, int>>{
             {"a.avi", fixtures::kFirstReel},
             {"b.avi", fixtures::kSecondReel},
             {"b, copy.avi", fixtures::kSecondReel}}) {
      ASSERT_TRUE(fixtures::writeClip((media / name).string(),
                                      {kSize, kFrames, 25.0, reel}));
    }
  }

  // The list's run with the options after its name, as the command line
  // gives them; the console's text in `told`.
  int runList(const fs::path& list, std::vector<std::string> words) {
    words.insert(words.begin(), "--pairs=" + list.string());
    words.insert(words.begin(), "dualreelscope");
    std::vector<const char*> pointers;
    pointers.reserve(words.size());
    for (const std::string& word : words) pointers.push_back(word.c_str());
    const std::variant<Options, Refusal> read =
        readOptions(static_cast<int>(pointers.size()), pointers.data());
    if (const auto* refused = std::get_if<Refusal>(&read)) {
      ADD_FAILURE() << refused->message;
      return kExitOk;
    }
    std::ostringstream console;
    const int status = runPairList(std::get<Options>(read), console);
    told = console.str();
    return status;
  }

  // The file --metrics writes of the pair, with the offset.
  std::string metricsOf(const std::string& first, const std::string& second,
                        const std::string& name, FrameIndex offset) {
    BatchRequest request;
    request.first = (media / first).string();
    request.second = (media / second).string();
    request.output = dir.file(name);
    request.offset = offset;
    std::ostringstream console;
    EXPECT_EQ(runBatch(request, console), kExitOk) << console.str();
    return contentOf(request.output);
  }

  fixtures::TempDir dir;
  fs::path media = dir.path() / "media";
  std::string told;
};

// The list's paths are its own folder's, not the folder the program runs
// in; each pair's file is the one --metrics writes of it, the offset
// applied to each, and the pair that does not open is told by its line.
TEST_F(PairRun, EachPairIsWrittenAsMetricsWritesItAndABrokenOneIsTold) {
  const fs::path list = dir.path() / "list.csv";
  writeText(dir.path() / "out" / "keep", "");
  writeText(list,
            "first,second,output\n"
            "media/a.avi,media/b.avi,out/ab.csv\n"
            "media/a.avi,media/missing.avi,out/am.csv\n"
            "\"media/b, copy.avi\",media/a.avi,out/ba.json\n");
  ASSERT_NE(fs::current_path(), dir.path());
  EXPECT_EQ(runList(list, {"--offset=1"}), kExitFailure) << told;
  EXPECT_EQ(contentOf(dir.path() / "out" / "ab.csv"),
            metricsOf("a.avi", "b.avi", "ab.csv", 1));
  EXPECT_EQ(contentOf(dir.path() / "out" / "ba.json"),
            metricsOf("b, copy.avi", "a.avi", "ba.json", 1));
  const auto rows = fixtures::readCsv((dir.path() / "out" / "ab.csv").string());
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kFrames - 1 + 2));
  EXPECT_EQ(rows[1][2], "1") << "the offset pairs frame 0 with 1";
  EXPECT_EQ(fixtures::filesNamedFrom((dir.path() / "out" / "am.csv").string()),
            std::vector<std::string>{});
  EXPECT_NE(
      told.find("failed: pair 2 of 3 (line 3): media/a.avi, "
                "media/missing.avi -> out/am.csv: can't open video: [2] " +
                (dir.path() / "media/missing.avi").string() +
                ": No such file or directory\n"),
      std::string::npos)
      << told;
  EXPECT_NE(told.find("\n1 of 3 pairs failed (shard 1/1 of a list of 3 "
                      "pairs).\n"),
            std::string::npos)
      << told;
  EXPECT_NE(told.find("pair 3 of 3 (line 4): media/b, copy.avi, media/a.avi "
                      "-> out/ba.json\n"),
            std::string::npos)
      << told;
}

// Shards 1/2 and 2/2 of a list write, between them, every file one run of
// it writes, byte for byte, each pair by one shard alone; a shard past the
// list's pairs has nothing to do and succeeds.
TEST_F(PairRun, TheShardsTogetherWriteWhatOneRunWrites) {
  const std::string text =
      "../media/a.avi,../media/b.avi,ab.csv\n"
      "../media/b.avi,../media/a.avi,ba.csv\n"
      "../media/a.avi,\"../media/b, copy.avi\",rows/ac.json\n"
      "# the first pair, to a second file\n"
      "../media/a.avi,../media/b.avi,ab2.csv\n"
      "\"../media/b, copy.avi\",../media/b.avi,bc.csv\n";
  const fs::path whole = dir.path() / "whole";
  const fs::path split = dir.path() / "split";
  for (const fs::path& folder : {whole, split}) {
    writeText(folder / "list.csv", text);
    fs::create_directories(folder / "rows");
  }
  ASSERT_EQ(runList(whole / "list.csv", {}), kExitOk) << told;
  EXPECT_NE(told.find("5 pairs measured, none failed (shard 1/1 of a list of 5 "
                      "pairs).\n"),
            std::string::npos);
  ASSERT_EQ(runList(split / "list.csv", {"--shard=1/2"}), kExitOk) << told;
  const std::map<std::string, std::string> first = filesUnder(split);
  EXPECT_EQ(first.size(), 4U) << "pairs 1, 3 and 5, and the list";
  EXPECT_EQ(first.count("ab.csv") + first.count("rows/ac.json") +
                first.count("bc.csv"),
            3U);
  EXPECT_NE(told.find("3 pairs measured, none failed (shard 1/2 of a list of 5 "
                      "pairs).\n"),
            std::string::npos);
  ASSERT_EQ(runList(split / "list.csv", {"--shard=2/2"}), kExitOk) << told;
  const std::map<std::string, std::string> all = filesUnder(whole);
  EXPECT_EQ(all.size(), 6U);
  EXPECT_EQ(filesUnder(split), all);
  EXPECT_EQ(all.at("ab.csv"), all.at("ab2.csv"));
  EXPECT_EQ(runList(split / "list.csv", {"--shard=7/8"}), kExitOk);
  EXPECT_EQ(told, "no pairs to measure: shard 7/8 of a list of 5 pairs.\n");
  EXPECT_EQ(filesUnder(split), all);
}

// A file that cannot take its name, or whose folder is missing, is not
// left behind in part; the pairs after it go on.
TEST_F(PairRun, AWriteThatFailsLeavesNoPartOfItsFile) {
  const fs::path list = dir.path() / "list.csv";
  writeText(dir.path() / "taken.csv" / "inside", "a folder's file");
  writeText(list,
            "media/a.avi,media/b.avi,taken.csv\n"
            "media/a.avi,media/b.avi,missing/ab.csv\n"
            "media/b.avi,media/a.avi,ba.csv\n");
  EXPECT_EQ(runList(list, {}), kExitFailure);
  EXPECT_NE(told.find("failed: pair 1 of 3 (line 1): media/a.avi, "
                      "media/b.avi -> taken.csv: can't write "),
            std::string::npos)
      << told;
  EXPECT_NE(told.find("failed: pair 2 of 3 (line 2): media/a.avi, "
                      "media/b.avi -> missing/ab.csv: can't write "),
            std::string::npos)
      << told;
  EXPECT_NE(told.find("\n2 of 3 pairs failed (shard 1/1 of a list of 3 "
                      "pairs).\n"),
            std::string::npos)
      << told;
  std::map<std::string, std::string> left = filesUnder(dir.path());
  for (auto file = left.begin(); file != left.end();) {
    file = file->first.rfind("media/", 0) == 0 ? left.erase(file) : ++file;
  }
  EXPECT_EQ(left.size(), 3U) << "the list, the folder's file and ba.csv";
  EXPECT_EQ(left.count("ba.csv"), 1U);
  EXPECT_EQ(left.at("taken.csv/inside"), "a folder's file");
}

// FFmpeg is handed a file's path, never a protocol to read: "pipe:0"
// would read the program's standard input.
TEST_F(PairRun, AListsPathIsOpenedAsAFile) {
  writeText(dir.path() / "list.csv", "pipe:0,media/a.avi,p.csv\n");
  // The list named from its own folder, as a job's script names it.
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  EXPECT_EQ(runList("list.csv", {}), kExitFailure);
  fs::current_path(before);
  EXPECT_NE(
      told.find(": can't open video: [1] " + (dir.path() / "pipe:0").string() +
                ": No such file or directory\n"),
      std::string::npos)
      << told;
}

// --align finds each pair's own offset; a pair whose offset is not found
// is told with the alignment's words and leaves no file.
TEST_F(PairRun, APairThatDoesNotAlignFailsWithTheAlignmentsWords) {
  const fs::path list = dir.path() / "list.csv";
  writeText(list, "media/a.avi,media/b.avi,ab.csv\n");
  EXPECT_EQ(runList(list, {"--align"}), kExitFailure);
  EXPECT_NE(told.find("failed: pair 1 of 1 (line 1): media/a.avi, "
                      "media/b.avi -> ab.csv: can't align: "),
            std::string::npos)
      << told;
  EXPECT_EQ(fixtures::filesNamedFrom(dir.file("ab.csv")),
            std::vector<std::string>{});
}

// A list refused is refused whole: no pair of it runs.
TEST_F(PairRun, ARefusedListRunsNoPair) {
  const fs::path list = dir.path() / "list.csv";
  writeText(list,
            "media/a.avi,media/b.avi,ab.csv\n"
            "media/b.avi,media/a.avi,./ab.csv\n");
  EXPECT_EQ(runList(list, {"--shard=1/2"}), kExitFailure);
  EXPECT_EQ(told, "invalid list of pairs: " + list.string() +
                      " line 2: the output ./ab.csv is line 1's output too: "
                      "each pair needs its own.\n");
  EXPECT_FALSE(fs::exists(dir.path() / "ab.csv"));
}

}  // namespace
}  // namespace drs
