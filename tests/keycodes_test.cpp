#include "player/keycodes.h"

#include <gtest/gtest.h>

namespace drs {
namespace {

TEST(KeyCodes, EveryPlatformsArrowsAndNothingNextToThem) {
  struct Case {
    int code;
    KeyCommand command;
  };
  for (const Case& c : {
           // Windows: the virtual key in the upper bits, anything below
           Case{0x250000, KeyCommand::Left},
           Case{0x25FFFF, KeyCommand::Left},
           Case{0x270000, KeyCommand::Right},
           Case{0x27FFFF, KeyCommand::Right},
           Case{0x24FFFF, KeyCommand::None},
           Case{0x260000, KeyCommand::None},
           Case{0x280000, KeyCommand::None},
           // X11 keysyms (Qt, GTK), the keypad's too
           Case{0xFF51, KeyCommand::Left},
           Case{0xFF53, KeyCommand::Right},
           Case{0xFF96, KeyCommand::Left},
           Case{0xFF98, KeyCommand::Right},
           Case{0xFF52, KeyCommand::None},
           Case{0xFF54, KeyCommand::None},
           Case{-1, KeyCommand::None},
           Case{0, KeyCommand::None},
           Case{27, KeyCommand::Quit},
           Case{' ', KeyCommand::TogglePause},
           Case{'a', KeyCommand::PanLeft},
           Case{'A', KeyCommand::None},
           Case{-2147483647 - 1, KeyCommand::None},
           Case{2147483647, KeyCommand::None},
       }) {
    EXPECT_EQ(commandForKey(c.code), c.command) << std::hex << c.code;
  }
}

}  // namespace
}  // namespace drs
