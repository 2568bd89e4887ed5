/*
 * Holds the keyboard as one constant table and looks up its rows by the code that a window wait
 * returned. A row ties the codes of a key to a command, to the steps that carry it out and to the
 * texts that tell of it. applyKey finds the row and runs its step on the intent; the loop then
 * looks the same code up again and runs the step that needs the player's state, if the row has
 * one. Nothing here changes at run time, so a pointer to a row stays good for the whole run.
 */
#include "player/keycodes.h"

#include <algorithm>

#include "player/aligning.h"
#include "player/keys.h"
#include "player/measures.h"
#include "player/shown_keys.h"
#include "player/tiles.h"

namespace drs {
namespace {

// As a range's count it makes the range match its first code alone; ranges left at their default
// count of 0 match nothing.
constexpr int kOneCode = 1;
// Windows (Win32 back end) puts the virtual key in the upper bits and the
// modifiers' state below.
constexpr int kWindowsModifierSpan = 0x10000;

// A code that every back end reports alike: letters, digits, Space, Esc.
constexpr KeyCodes same(int code) { return {KeyCodeRange{code, kOneCode}}; }

// A key that X11 (Qt and GTK back ends) reports as its keysym, its
// keypad's twin as another, and Windows as its virtual key.
constexpr KeyCodes named(int keysym, int keypadKeysym, int virtualKey) {
  // Left, for one, matches 0xFF51, 0xFF96 and every code from 0x250000 to 0x25FFFF, so modifiers
  // held down make no difference in the Windows run. The keysyms used here lie below 0x10000 and
  // the Windows runs above it, so neither kind can be taken for the other.
  return {
      KeyCodeRange{keysym, kOneCode}, KeyCodeRange{keypadKeysym, kOneCode},
      KeyCodeRange{virtualKey * kWindowsModifierSpan, kWindowsModifierSpan}};
}

constexpr int kEsc = 27;
// XK_Left, XK_KP_Left, VK_LEFT; and so on for Right, Home and End.
constexpr KeyCodes kLeftCodes = named(0xFF51, 0xFF96, 0x25);
constexpr KeyCodes kRightCodes = named(0xFF53, 0xFF98, 0x27);
constexpr KeyCodes kHomeCodes = named(0xFF50, 0xFF95, 0x24);
constexpr KeyCodes kEndCodes = named(0xFF57, 0xFF9C, 0x23);

// Short, so that most rows fit on a line.
using C = KeyCommand;

// The lookup takes the first row that matches, so a code must stand in one row only. Rows that
// share a line of the help or the README repeat its text exactly, and the two may group keys
// differently: g has a README row of its own but shares a help line with the comma and the full
// stop. Quit has no step at all, since applyKey reports it by its command.
constexpr std::array kKeyRows{
    KeyRow{C::TogglePause, same(' '), pauseOrResume, nullptr, "Space", "Space"},
    KeyRow{C::Quit, same(kEsc), nullptr, nullptr, "Esc",
           "Esc, or the window's close button"},
    KeyRow{C::Left, kLeftCodes, stepOrSeek, nullptr, "left, right",
           "left / right arrow"},
    KeyRow{C::Right, kRightCodes, stepOrSeek, nullptr, "left, right",
           "left / right arrow"},
    KeyRow{C::ShowFirst, same('1'), changeView, nullptr, "1 2 3 4",
           "1, 2, 3, 4"},
    KeyRow{C::ShowSecond, same('2'), changeView, nullptr, "1 2 3 4",
           "1, 2, 3, 4"},
    KeyRow{C::ShowHorizontal, same('3'), changeView, nullptr, "1 2 3 4",
           "1, 2, 3, 4"},
    KeyRow{C::ShowVertical, same('4'), changeView, nullptr, "1 2 3 4",
           "1, 2, 3, 4"},
    KeyRow{C::ToggleFit, same('f'), changeView, nullptr, "f", "f"},
    KeyRow{C::ZoomIn, same('e'), zoomOrPan, nullptr, "e / q", "e / q"},
    KeyRow{C::ZoomOut, same('q'), zoomOrPan, nullptr, "e / q", "e / q"},
    KeyRow{C::PanUp, same('w'), zoomOrPan, nullptr, "w a s d", "w a s d"},
    KeyRow{C::PanLeft, same('a'), zoomOrPan, nullptr, "w a s d", "w a s d"},
    KeyRow{C::PanDown, same('s'), zoomOrPan, nullptr, "w a s d", "w a s d"},
    KeyRow{C::PanRight, same('d'), zoomOrPan, nullptr, "w a s d", "w a s d"},
    KeyRow{C::OneToOne, same('='), nullptr, zoomOneToOne, "=", "="},
    KeyRow{C::Slower, same('z'), changeSpeed, nullptr, "z / x / c",
           "z / x / c"},
    KeyRow{C::NormalSpeed, same('x'), changeSpeed, nullptr, "z / x / c",
           "z / x / c"},
    KeyRow{C::Faster, same('c'), changeSpeed, nullptr, "z / x / c",
           "z / x / c"},
    KeyRow{C::ShowDifference, same('5'), changeView, nullptr, "5", "5"},
    KeyRow{C::ShowSplit, same('6'), changeView, nullptr, "6", "6"},
    KeyRow{C::Flicker, same('t'), changeView, nullptr, "t", "t"},
    KeyRow{C::ToggleLabels, same('i'), toggleOverlay, nullptr, "i", "i"},
    KeyRow{C::ToggleStrip, same('m'), toggleOverlay, nullptr, "m", "m"},
    KeyRow{C::WorstPair, same('g'), nullptr, goToWorse, "g , .", "g"},
    KeyRow{C::WorseBefore, same(','), nullptr, goToWorse, "g , .", ", / ."},
    KeyRow{C::WorseAfter, same('.'), nullptr, goToWorse, "g , .", ", / ."},
    KeyRow{C::TileMap, same('k'), toggleTileMap, nullptr, "k", "k"},
    KeyRow{C::WorstTile, same('j'), nullptr, goToWorstTile, "j", "j"},
    KeyRow{C::Help, same('h'), toggleOverlay, nullptr, "h", "h"},
    KeyRow{C::SaveFrames, same('p'), nullptr, saveShown, "p", "p"},
    KeyRow{C::OffsetBack, same('['), moveOffset, nullptr, "[ / ]", "[ / ]"},
    KeyRow{C::OffsetAhead, same(']'), moveOffset, nullptr, "[ / ]", "[ / ]"},
    KeyRow{C::OffsetReset, same('0'), moveOffset, nullptr, "0", "0"},
    KeyRow{C::Align, same('o'), nullptr, alignFromHere, "o", "o"},
    KeyRow{C::FirstPair, kHomeCodes, stepOrSeek, nullptr, "Home, End",
           "Home / End"},
    KeyRow{C::LastPair, kEndCodes, stepOrSeek, nullptr, "Home, End",
           "Home / End"},
    KeyRow{C::ToggleToneMapping, same('y'), toggleToneMapping, nullptr, "y",
           "y"},
};

// Texts only: no code leads to these rows, and keyRowFor does not search them.
constexpr std::array kMouseRows{
    MouseRow{"wheel", "mouse wheel"},
    MouseRow{"left drag", "drag with the left button"},
    MouseRow{"pointer", "the pointer over the split view"},
};

// The lower bound is tested first, so the subtraction runs only on a code at or above the range's
// start: 0x250003 lies 3 into Left's Windows run and matches, while -1 fails at once. An unused
// range fails even for code 0, as 0 is not below its count of 0.
bool hasCode(const KeyRow& row, int code) {
  return std::any_of(
      row.codes.begin(), row.codes.end(), [code](const KeyCodeRange& range) {
        // Compared as a difference so that no sum can overflow.
        return code >= range.first && code - range.first < range.count;
      });
}

}  // namespace

// A view of the table itself, not a copy.
RowList<KeyRow> keyRows() { return {kKeyRows.data(), kKeyRows.size()}; }

RowList<MouseRow> mouseRows() { return {kMouseRows.data(), kMouseRows.size()}; }

// Goes through the rows in order; the pointer returned points into the constant table, so callers
// neither free it nor change the row.
const KeyRow* keyRowFor(int code) {
  for (const KeyRow& row : kKeyRows) {
    if (hasCode(row, code)) return &row;
  }
  return nullptr;
}

KeyCommand commandForKey(int code) {
  const KeyRow* row = keyRowFor(code);
  return row != nullptr ? row->command : KeyCommand::None;
}

}  // namespace drs
