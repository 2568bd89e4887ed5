#include "player/keycodes.h"

#include <array>

namespace drs {
namespace {

// A run of `count` codes starting at `first` that mean one command.
struct KeyCodeRange {
  int first;
  int count;
  KeyCommand command;
};

constexpr int kOneCode = 1;
// Windows puts the virtual key in the upper bits and modifier state below.
constexpr int kWindowsModifierSpan = 0x10000;

constexpr std::array kKeyCodes{
    KeyCodeRange{' ', kOneCode, KeyCommand::TogglePause},
    KeyCodeRange{27, kOneCode, KeyCommand::Quit},  // Esc
    KeyCodeRange{'1', kOneCode, KeyCommand::ShowFirst},
    KeyCodeRange{'2', kOneCode, KeyCommand::ShowSecond},
    KeyCodeRange{'3', kOneCode, KeyCommand::ShowHorizontal},
    KeyCodeRange{'4', kOneCode, KeyCommand::ShowVertical},
    KeyCodeRange{'f', kOneCode, KeyCommand::ToggleFit},
    KeyCodeRange{'z', kOneCode, KeyCommand::Slower},
    KeyCodeRange{'x', kOneCode, KeyCommand::NormalSpeed},
    KeyCodeRange{'c', kOneCode, KeyCommand::Faster},
    KeyCodeRange{'e', kOneCode, KeyCommand::ZoomIn},
    KeyCodeRange{'q', kOneCode, KeyCommand::ZoomOut},
    KeyCodeRange{'a', kOneCode, KeyCommand::PanLeft},
    KeyCodeRange{'d', kOneCode, KeyCommand::PanRight},
    KeyCodeRange{'w', kOneCode, KeyCommand::PanUp},
    KeyCodeRange{'s', kOneCode, KeyCommand::PanDown},
    KeyCodeRange{'5', kOneCode, KeyCommand::ShowDifference},
    KeyCodeRange{'i', kOneCode, KeyCommand::ToggleLabels},
    KeyCodeRange{'[', kOneCode, KeyCommand::OffsetBack},
    KeyCodeRange{']', kOneCode, KeyCommand::OffsetAhead},
    KeyCodeRange{'0', kOneCode, KeyCommand::OffsetReset},
    KeyCodeRange{'6', kOneCode, KeyCommand::ShowSplit},
    KeyCodeRange{'t', kOneCode, KeyCommand::Flicker},
    KeyCodeRange{'=', kOneCode, KeyCommand::OneToOne},
    KeyCodeRange{'p', kOneCode, KeyCommand::SaveFrames},
    KeyCodeRange{'h', kOneCode, KeyCommand::Help},
    KeyCodeRange{'m', kOneCode, KeyCommand::ToggleStrip},
    KeyCodeRange{'g', kOneCode, KeyCommand::WorstPair},
    KeyCodeRange{',', kOneCode, KeyCommand::WorseBefore},
    KeyCodeRange{'.', kOneCode, KeyCommand::WorseAfter},
    // Windows (Win32 back end): VK_LEFT and VK_RIGHT shifted up 16 bits.
    KeyCodeRange{0x250000, kWindowsModifierSpan, KeyCommand::Left},
    KeyCodeRange{0x270000, kWindowsModifierSpan, KeyCommand::Right},
    // VK_HOME and VK_END, likewise.
    KeyCodeRange{0x240000, kWindowsModifierSpan, KeyCommand::FirstPair},
    KeyCodeRange{0x230000, kWindowsModifierSpan, KeyCommand::LastPair},
    // X11 keysyms, as the Qt and GTK back ends report them: XK_Left,
    // XK_Right, and the keypad's XK_KP_Left and XK_KP_Right.
    KeyCodeRange{0xFF51, kOneCode, KeyCommand::Left},
    KeyCodeRange{0xFF53, kOneCode, KeyCommand::Right},
    KeyCodeRange{0xFF96, kOneCode, KeyCommand::Left},
    KeyCodeRange{0xFF98, kOneCode, KeyCommand::Right},
    // XK_Home, XK_End, XK_KP_Home and XK_KP_End.
    KeyCodeRange{0xFF50, kOneCode, KeyCommand::FirstPair},
    KeyCodeRange{0xFF57, kOneCode, KeyCommand::LastPair},
    KeyCodeRange{0xFF95, kOneCode, KeyCommand::FirstPair},
    KeyCodeRange{0xFF9C, kOneCode, KeyCommand::LastPair},
};

}  // namespace

KeyCommand commandForKey(int code) {
  for (const KeyCodeRange& range : kKeyCodes) {
    // Compared as a difference so that no sum can overflow.
    if (code >= range.first && code - range.first < range.count) {
      return range.command;
    }
  }
  return KeyCommand::None;
}

}  // namespace drs
