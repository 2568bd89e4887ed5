#pragma once
// The one place that knows which code each window system reports for a key.

namespace drs {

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
};

// The command of a code from cv::waitKeyEx; None for every other code,
// -1 (no key) and upper-case letters included.
KeyCommand commandForKey(int code);

}  // namespace drs
