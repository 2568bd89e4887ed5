#include "app/pair_list.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <utility>

namespace drs {
namespace {

constexpr char kRefusedList[] = "invalid list of pairs: ";
constexpr char kUnreadList[] = "can't read the list of pairs ";
// What a spreadsheet writes before the text of a file it saves as UTF-8.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kComment = '#';
constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr std::size_t kPairFields = 3;
// The only header the list may start with: the three columns by name.
constexpr std::array<const char*, kPairFields> kHeader = {"first", "second",
                                                          "output"};
// More shares than any job array or pool of machines runs.
constexpr long long kMostShards = 1'000'000;

// One line of the list cut into its fields, as RFC 4180 quotes them; a
// quoted field may hold commas, quotes (doubled) and line breaks.
struct Record {
  int line = 0;
  std::vector<std::string> fields;
};

// The records of the list in turn, blank lines and `#` comments passed
// over. Blanks around a field not quoted are not part of it.
class RecordReader {
 public:
  explicit RecordReader(const std::string& text) : text_(text) {}

  // The next record; nothing at the end, or where a line does not read
  // (then `problem()` says why, on `problemLine()`).
  std::optional<Record> next() {
    while (!atEnd()) {
      skipBlanks();
      if (atLineEnd()) {
        endLine();
      } else if (text_[at_] == kComment) {
        while (!atLineEnd()) ++at_;
        endLine();
      } else {
        return record();
      }
    }
    return std::nullopt;
  }
  [[nodiscard]] const std::string& problem() const { return problem_; }
  [[nodiscard]] int problemLine() const { return problemLine_; }

 private:
  [[nodiscard]] bool atEnd() const { return at_ >= text_.size(); }
  [[nodiscard]] bool atLineEnd() const { return atEnd() || text_[at_] == '\n'; }
  void endLine() {
    if (atEnd()) return;
    ++at_;
    ++line_;
  }
  void skipBlanks() {
    while (!atEnd() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }
  std::optional<Record> refuse(int line, const std::string& why) {
    problem_ = why;
    problemLine_ = line;
    return std::nullopt;
  }

  std::optional<Record> record() {
    Record read{line_, {}};
    for (;;) {
      skipBlanks();
      const bool quoted = !atEnd() && text_[at_] == kQuote;
      std::optional<std::string> field = quoted ? quotedField() : plainField();
      if (!field) return refuse(read.line, problem_);
      read.fields.push_back(std::move(*field));
      if (atLineEnd()) {
        endLine();
        return read;
      }
      ++at_;  // the comma
    }
  }

  std::optional<std::string> plainField() {
    std::string field;
    while (!atLineEnd() && text_[at_] != kComma) {
      if (text_[at_] == kQuote) {
        problem_ = "a quote inside a path not quoted (quote the whole path)";
        return std::nullopt;
      }
      field += text_[at_++];
    }
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t'))
      field.pop_back();
    return field;
  }

  std::optional<std::string> quotedField() {
    std::string field;
    ++at_;
    for (;;) {
      if (atEnd()) {
        problem_ = "a quote is not closed";
        return std::nullopt;
      }
      const char letter = text_[at_++];
      if (letter == kQuote && (atEnd() || text_[at_] != kQuote)) break;
      if (letter == kQuote) ++at_;  // a doubled quote stands for one
      if (letter == '\n') ++line_;
      field += letter;
    }
    skipBlanks();
    if (!atLineEnd() && text_[at_] != kComma) {
      problem_ = "text after a closing quote";
      return std::nullopt;
    }
    return field;
  }

  const std::string& text_;
  std::size_t at_ = 0;
  int line_ = 1;
  std::string problem_;
  int problemLine_ = 0;
};

std::string lineNamed(const std::string& listPath, int line) {
  return listPath + " line " + std::to_string(line) + ": ";
}

std::string refusal(const std::string& listPath, int line,
                    const std::string& why) {
  return kRefusedList + lineNamed(listPath, line) + why + ".\n";
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char letter) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  });
  return text;
}

bool isHeader(const Record& record) {
  if (record.fields.size() != kPairFields) return false;
  for (std::size_t field = 0; field < kPairFields; ++field) {
    if (lowered(record.fields[field]) != kHeader[field]) return false;
  }
  return true;
}

// Why the record is no pair; nothing where it is one.
std::optional<std::string> notAPair(const Record& record) {
  if (record.fields.size() != kPairFields) {
    return "a pair is first,second,output, and this line has " +
           std::to_string(record.fields.size()) + " field" +
           (record.fields.size() == 1 ? "" : "s");
  }
  for (const std::string& field : record.fields) {
    if (field.empty()) return std::string("a path is empty");
    // The system would read the path only up to it: another file.
    if (field.find('\0') != std::string::npos)
      return std::string("a path holds a NUL byte");
  }
  return std::nullopt;
}

// Absolute, so that FFmpeg opens it as a file whatever it reads like:
// "http://host/a.mp4" or "pipe:0" in a list name files in its folder.
std::string fromFolder(const std::string& folder, const std::string& path) {
  const std::filesystem::path written(path);
  if (written.is_absolute()) return path;
  std::error_code error;
  const std::filesystem::path placed =
      std::filesystem::absolute(std::filesystem::path(folder) / written, error);
  return error ? (std::filesystem::path(".") / folder / written).string()
               : placed.string();
}

ListedPair listed(Record record, const std::string& folder, int number) {
  ListedPair pair;
  pair.line = record.line;
  pair.number = number;
  for (std::size_t field = 0; field < kPairFields; ++field)
    pair.written[field] = std::move(record.fields[field]);
  pair.first = fromFolder(folder, pair.written[0]);
  pair.second = fromFolder(folder, pair.written[1]);
  pair.output = fromFolder(folder, pair.written[2]);
  return pair;
}

// One file's one name, however the list spells it: "out/../a.csv" is
// "a.csv", and a link is the file it leads to.
std::string sameFile(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  const std::filesystem::path resolved =
      std::filesystem::weakly_canonical(absolute, error);
  return (error ? absolute.lexically_normal() : resolved).string();
}

// Where an output would overwrite another pair's, a video of the list or
// the list itself, the message that refuses the list.
std::optional<std::string> clashingOutput(const std::vector<ListedPair>& pairs,
                                          const std::string& listPath) {
  std::map<std::string, int> videos;
  for (const ListedPair& pair : pairs) {
    videos.emplace(sameFile(pair.first), pair.line);
    videos.emplace(sameFile(pair.second), pair.line);
  }
  const std::string list = sameFile(listPath);
  std::map<std::string, int> outputs;
  for (const ListedPair& pair : pairs) {
    const std::string output = sameFile(pair.output);
    const std::string named = "the output " + pair.written[2];
    if (output == list)
      return refusal(listPath, pair.line, named + " is the list itself");
    if (const auto video = videos.find(output); video != videos.end()) {
      return refusal(
          listPath, pair.line,
          named + " is a video of line " + std::to_string(video->second));
    }
    const auto [earlier, added] = outputs.emplace(output, pair.line);
    if (!added) {
      return refusal(listPath, pair.line,
                     named + " is line " + std::to_string(earlier->second) +
                         "'s output too: each pair needs its own");
    }
  }
  return std::nullopt;
}

// Line ends as one newline, whatever system wrote the list.
std::string plainLines(std::string text) {
  if (text.rfind(kByteOrderMark, 0) == 0)
    text.erase(0, std::strlen(kByteOrderMark));
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
      continue;
    plain += text[at];
  }
  return plain;
}

bool allDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

std::optional<long long> shareNumber(const std::string& text) {
  if (!allDigits(text)) return std::nullopt;
  long long number = 0;
  for (const char digit : text) {
    number = number * 10 + (digit - '0');
    if (number > kMostShards) return std::nullopt;
  }
  return number;
}

}  // namespace

std::variant<std::vector<ListedPair>, std::string> parsePairList(
    const std::string& text, const std::string& folder,
    const std::string& listPath) {
  const std::string plain = plainLines(text);
  RecordReader reader(plain);
  std::vector<ListedPair> pairs;
  bool first = true;
  while (std::optional<Record> record = reader.next()) {
    const bool header = first && isHeader(*record);
    first = false;
    if (header) continue;
    if (const std::optional<std::string> why = notAPair(*record))
      return refusal(listPath, record->line, *why);
    pairs.push_back(
        listed(std::move(*record), folder, static_cast<int>(pairs.size()) + 1));
  }
  if (!reader.problem().empty())
    return refusal(listPath, reader.problemLine(), reader.problem());
  if (pairs.empty()) return kRefusedList + listPath + " holds no pairs.\n";
  if (std::optional<std::string> clash = clashingOutput(pairs, listPath))
    return *clash;
  return pairs;
}

std::variant<std::vector<ListedPair>, std::string> readPairList(
    const std::string& listPath) {
  std::error_code error;
  if (std::filesystem::is_directory(listPath, error))
    return kUnreadList + listPath + ": it is a folder.\n";
  std::ifstream file(listPath, std::ios::binary);
  if (!file) {
    const std::string why =
        std::error_code(errno, std::generic_category()).message();
    return kUnreadList + listPath + ": " + why + ".\n";
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return kUnreadList + listPath + ": it could not be read.\n";
  return parsePairList(text.str(),
                       std::filesystem::path(listPath).parent_path().string(),
                       listPath);
}

std::optional<Shard> parseShard(const std::string& text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::optional<long long> index = shareNumber(text.substr(0, slash));
  const std::optional<long long> count = shareNumber(text.substr(slash + 1));
  if (!index || !count || *index < 1 || *index > *count) return std::nullopt;
  return Shard{static_cast<int>(*index), static_cast<int>(*count)};
}

std::vector<std::size_t> pairsOfShard(std::size_t pairs, Shard shard) {
  std::vector<std::size_t> taken;
  const auto step = static_cast<std::size_t>(shard.count);
  for (auto at = static_cast<std::size_t>(shard.index - 1); at < pairs;
       at += step)
    taken.push_back(at);
  return taken;
}

}  // namespace drs
