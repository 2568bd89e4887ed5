#pragma once
// Which colour tags each video of a pair is converted by. A value that
// the command line sets for a video is taken; else its stream's own tag;
// else the other video's tag, as a rendition that lost its tags on the
// way is most often coded as its tagged source is; else, where neither is
// tagged, the guess for the larger of the two, so that both are taken
// alike.

#include <array>
#include <optional>
#include <string>

#include "frame/colour.h"

namespace drs {

enum class TagSource { Tagged, Guessed, FromOther, Set };

// What the command line sets for one video; nothing where it leaves the
// value to the tags.
struct TagSettings {
  std::optional<AVColorSpace> matrix;
  std::optional<bool> fullRange;
  std::optional<AVColorPrimaries> primaries;
  std::optional<AVColorTransferCharacteristic> transfer;
};

using PairTagSettings = std::array<TagSettings, 2>;

// The tags to convert by, and where each value came from. The tagged
// flags stay those of the stream.
struct ChosenTags {
  ColourTags tags;
  TagSource matrix = TagSource::Tagged;
  TagSource range = TagSource::Tagged;
  TagSource primaries = TagSource::Tagged;
  TagSource transfer = TagSource::Tagged;
};

std::array<ChosenTags, 2> chooseTags(const std::array<ColourTags, 2>& found,
                                     const PairTagSettings& settings);

// Where the values that are not the stream's own came from, as the label
// tells it: "(from the other)" where all four came so, else each by name,
// "(matrix set; range, primaries, transfer guessed)"; empty where every
// value is tagged.
std::string sourcesNote(const ChosenTags& chosen);

// The colours as the label shows them: "yuv420p BT.709 limited (guessed)".
std::string describe(const ChosenTags& chosen);

}  // namespace drs
