/*
 * Runs raw key codes through commandForKey one at a time. The arrow, Home and End codes come in
 * two forms, and the cases also try codes next to them and both ends of the int range, which have
 * to come out as None.
 */
#include "player/keycodes.h"

#include <gtest/gtest.h>

namespace drs {
namespace {

TEST(KeyCodes, EveryPlatformsArrowsHomeAndEndAndNothingNextToThem) {
  struct Case {
    int code;
    KeyCommand command;
  };
  // Up and down lie between the wanted codes (0x26 between 0x25 and 0x27, 0xFF52 between 0xFF51
  // and 0xFF53), so a plain range test for the arrows would fail here. Letters are taken by case:
  // 'a' pans, 'A' does nothing.
  for (const Case& c : {
           // Windows: the virtual key in the upper bits, anything below
           Case{0x250000, KeyCommand::Left},
           Case{0x25FFFF, KeyCommand::Left},
           Case{0x270000, KeyCommand::Right},
           Case{0x27FFFF, KeyCommand::Right},
           Case{0x240000, KeyCommand::FirstPair},
           Case{0x230000, KeyCommand::LastPair},
           Case{0x260000, KeyCommand::None},
           Case{0x280000, KeyCommand::None},
           // X11 keysyms (Qt, GTK), the keypad's too
           Case{0xFF51, KeyCommand::Left},
           Case{0xFF53, KeyCommand::Right},
           Case{0xFF96, KeyCommand::Left},
           Case{0xFF98, KeyCommand::Right},
           Case{0xFF52, KeyCommand::None},
           Case{0xFF54, KeyCommand::None},
           Case{0xFF50, KeyCommand::FirstPair},
           Case{0xFF57, KeyCommand::LastPair},
           Case{0xFF95, KeyCommand::FirstPair},
           Case{0xFF9C, KeyCommand::LastPair},
           Case{-1, KeyCommand::None},
           Case{0, KeyCommand::None},
           Case{27, KeyCommand::Quit},
           Case{' ', KeyCommand::TogglePause},
           Case{'a', KeyCommand::PanLeft},
           Case{'A', KeyCommand::None},
           Case{'5', KeyCommand::ShowDifference},
           Case{'i', KeyCommand::ToggleLabels},
           Case{'I', KeyCommand::None},
           Case{'[', KeyCommand::OffsetBack},
           Case{']', KeyCommand::OffsetAhead},
           Case{'0', KeyCommand::OffsetReset},
           Case{-2147483647 - 1, KeyCommand::None},
           Case{2147483647, KeyCommand::None},
       }) {
    // Hex makes a failure print the arrow codes as the table writes them.
    EXPECT_EQ(commandForKey(c.code), c.command) << std::hex << c.code;
  }
}

}  // namespace
}  // namespace drs
