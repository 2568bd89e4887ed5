#pragma once
// The batch mode's list of pairs, --pairs=LIST.csv: lines of
// first,second,output, read whole before anything is measured, and
// --shard=K/N, the share of them one run takes, so that machines that
// know nothing of each other split one list between them.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace drs {

// One pair of the list: where it stands, its paths as the list writes
// them, and as they are opened (a relative one from the list's folder).
struct ListedPair {
  int line = 0;    // the list's line it starts on, from 1
  int number = 0;  // among the list's pairs, from 1
  std::array<std::string, 3> written;
  std::string first;
  std::string second;
  std::string output;
};

// The K-th of N shares: pairs K, K + N, K + 2N... of the list, from 1.
struct Shard {
  int index = 1;
  int count = 1;
};

// The pairs of the list file, or the message that refuses it (the file
// unread, a line that is no pair, two pairs that write one output).
std::variant<std::vector<ListedPair>, std::string> readPairList(
    const std::string& listPath);

// The same of the list's text, its relative paths taken from `folder`;
// `listPath` names it in messages.
std::variant<std::vector<ListedPair>, std::string> parsePairList(
    const std::string& text, const std::string& folder,
    const std::string& listPath);

// "K/N" with 1 <= K <= N, both plain whole numbers; nothing for anything
// else.
std::optional<Shard> parseShard(const std::string& text);

// The places in a list of `pairs` (from 0) that the shard takes, in the
// list's order.
std::vector<std::size_t> pairsOfShard(std::size_t pairs, Shard shard);

}  // namespace drs
