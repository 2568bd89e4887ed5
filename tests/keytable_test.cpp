// The table of keys against what tells of it: the h table's lines and the
// README's "Keys" table, so that no key goes without either.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "player/keycodes.h"
#include "present/help.h"

namespace drs {
namespace {

constexpr char kReadmeSection[] = "## Keys";

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The first cell of each row of the README's table of keys, below its
// header and the header's rule.
std::vector<std::string> readmeKeyCells() {
  std::ifstream readme(DUALREELSCOPE_README);
  std::vector<std::string> cells;
  std::string line;
  bool inSection = false;
  int headerLines = 2;
  while (std::getline(readme, line)) {
    if (line.rfind("## ", 0) == 0) inSection = line == kReadmeSection;
    if (!inSection || line.rfind('|', 0) != 0) continue;
    if (headerLines > 0) {
      --headerLines;
      continue;
    }
    cells.push_back(trimmed(line.substr(1, line.find('|', 1) - 1)));
  }
  return cells;
}

// The table's README rows in its order, each once, then the mouse's.
std::vector<std::string> tableReadmeRows() {
  std::vector<std::string> rows;
  for (const KeyRow& row : keyRows()) {
    if (rows.empty() || rows.back() != row.readmeRow)
      rows.emplace_back(row.readmeRow);
  }
  for (const MouseRow& row : mouseRows()) rows.emplace_back(row.readmeRow);
  return rows;
}

TEST(KeyTable, TheReadmesKeysTableHasTheTablesRowsInItsOrder) {
  const std::vector<std::string> readme = readmeKeyCells();
  ASSERT_FALSE(readme.empty())
      << "no table under " << kReadmeSection << " in " << DUALREELSCOPE_README;
  EXPECT_EQ(readme, tableReadmeRows());
}

TEST(KeyTable, EveryKeyHasAHelpLineAndAReadmeRowAndEveryLineAKey) {
  std::set<std::string> helpNamed;
  std::set<std::string> readmeNamed;
  for (const KeyRow& row : keyRows()) {
    helpNamed.insert(row.helpLine);
    readmeNamed.insert(row.readmeRow);
  }
  for (const MouseRow& row : mouseRows()) {
    helpNamed.insert(row.helpLine);
    readmeNamed.insert(row.readmeRow);
  }
  std::set<std::string> helpLines;
  for (const HelpLine& line : kHelpLines) helpLines.insert(line.keys);
  EXPECT_EQ(helpNamed, helpLines) << "each h line tells of a key, and only";
  EXPECT_EQ(kHelpLines.size(), helpLines.size()) << "no two h lines alike";
  const std::vector<std::string> readme = readmeKeyCells();
  EXPECT_EQ(readmeNamed, std::set<std::string>(readme.begin(), readme.end()));
}

// Each command but None has one row and does something; no code has two.
TEST(KeyTable, EveryCommandHasOneRowThatCarriesItOut) {
  std::set<KeyCommand> commands;
  for (const KeyRow& row : keyRows()) {
    EXPECT_TRUE(commands.insert(row.command).second)
        << "command " << static_cast<int>(row.command) << " twice";
    EXPECT_TRUE(row.onIntent != nullptr || row.onPlayer != nullptr ||
                row.command == KeyCommand::Quit)
        << "command " << static_cast<int>(row.command) << " does nothing";
    for (const KeyCodeRange& range : row.codes) {
      if (range.count == 0) continue;
      EXPECT_EQ(keyRowFor(range.first), &row) << std::hex << range.first;
      EXPECT_EQ(keyRowFor(range.first + range.count - 1), &row);
    }
  }
  for (int command = static_cast<int>(KeyCommand::None) + 1;
       command <= static_cast<int>(KeyCommand::WorseAfter); ++command) {
    EXPECT_EQ(commands.count(static_cast<KeyCommand>(command)), 1U)
        << "command " << command << " has no row";
  }
}

}  // namespace
}  // namespace drs
