#pragma once
// The one table of keys: for each key the codes each window system reports
// for it, its command, the step that carries it out, and the lines of the
// h table and of the README's "Keys" table that tell of it.

#include <array>
#include <cstddef>

#include "player/intent.h"

namespace drs {

struct PlayerState;

enum class KeyCommand {
  None,
  TogglePause,
  Quit,
  ShowFirst,
  ShowSecond,
  ShowHorizontal,
  ShowVertical,
  ToggleFit,
  Slower,
  NormalSpeed,
  Faster,
  ZoomIn,
  ZoomOut,
  PanLeft,
  PanRight,
  PanUp,
  PanDown,
  Left,
  Right,
  ShowDifference,
  ToggleLabels,
  OffsetBack,
  OffsetAhead,
  OffsetReset,
  FirstPair,
  LastPair,
  ShowSplit,
  Flicker,
  OneToOne,
  SaveFrames,
  Help,
  ToggleStrip,
  WorstPair,
  WorseBefore,
  WorseAfter,
  TileMap,
  WorstTile,
  Align,
  ToggleToneMapping,
};

// A run of `count` codes from cv::waitKeyEx starting at `first`; a count
// of 0 matches none.
struct KeyCodeRange {
  int first = 0;
  int count = 0;
};

// A key on X11 (its keysym), on its keypad, and on Windows; a key that
// every back end reports alike has its one code first.
constexpr std::size_t kCodesPerKey = 3;
using KeyCodes = std::array<KeyCodeRange, kCodesPerKey>;

// What a key does to what the viewer wants, from what is known of the
// videos alone.
using IntentStep = void (*)(Intent&, const Facts&, KeyCommand);
// What a key does that needs the picture on screen, the pointer or the
// metrics' pass; after the intent's step, where a key has both.
using PlayerStep = void (*)(PlayerState&, KeyCommand);

struct KeyRow {
  KeyCommand command = KeyCommand::None;
  KeyCodes codes;
  IntentStep onIntent = nullptr;
  PlayerStep onPlayer = nullptr;
  // The keys of the h table's line that tells of it (present/help.h).
  const char* helpLine = "";
  // The first cell of the README's "Keys" row that tells of it.
  const char* readmeRow = "";
};

// The mouse and the pointer, told of beside the keys.
struct MouseRow {
  const char* helpLine;
  const char* readmeRow;
};

// A table's rows, to go through in order.
template <typename Row>
struct RowList {
  const Row* first;
  std::size_t count;
  [[nodiscard]] const Row* begin() const { return first; }
  [[nodiscard]] const Row* end() const { return first + count; }
};

// Every key, in the order of the README's rows.
RowList<KeyRow> keyRows();
// The mouse's rows, after the keys' in both tables.
RowList<MouseRow> mouseRows();

// The row of a code from cv::waitKeyEx; nullptr for every other code, -1
// (no key) and upper-case letters included.
const KeyRow* keyRowFor(int code);
// Its command; None where no row has it.
KeyCommand commandForKey(int code);

}  // namespace drs
