#pragma once
// Drives the player in process: a scripted screen that answers each wait
// with the next key of a list, keeps every picture shown, and a clock that
// moves only by the waits.

#include <deque>
#include <opencv2/core.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "player/state.h"
#include "reel/reel.h"

namespace drs::testing {

constexpr int kNoKey = -1;
constexpr int kEsc = 27;
constexpr int kSpace = 32;
constexpr int kLeftArrow = 0xFF51;
constexpr int kRightArrow = 0xFF53;

// A key marked so arrives while the loop still waits for the frames that
// the keys before it want, rather than after they are shown.
constexpr int kEarlyBit = 1 << 30;
constexpr int early(int key) { return key | kEarlyBit; }  // a key code, >= 0

// Each wait for frames waits until they are there, unless the next key is
// an early one; every other wait answers the next key (-1: the time ran
// out).
struct Script {
  std::deque<int> keys;  // Esc once they run out
  std::vector<cv::Mat> shown;
  std::vector<int> waits;  // of the waits that answered a key
  // What each kMouseEvent among the keys tells, in turn.
  std::deque<MouseEvent> mice;
  double nowMs = 0.0;
  std::ostringstream console;
};

// Opens both clips and readies the state as start-up does, with the
// script in place of the window; true when both open.
bool openPlayer(PlayerState& state, Script& script, const std::string& path1,
                const std::string& path2,
                std::size_t budgetBytes = defaultFrameBudget());

struct ShownPair {
  int first;
  int second;
  bool operator==(const ShownPair& other) const {
    return first == other.first && second == other.second;
  }
  friend std::ostream& operator<<(std::ostream& out, const ShownPair& pair) {
    return out << "(" << pair.first << ", " << pair.second << ")";
  }
};
// The indices that a picture shows of both reels (-1 for one not shown).
ShownPair shownPair(const cv::Mat& picture);
std::vector<ShownPair> shownPairs(const Script& script);

}  // namespace drs::testing
