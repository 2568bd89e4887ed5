#include "frame/tag_choice.h"

#include <cstddef>
#include <tuple>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace drs {
namespace {

// PAL's lines: an untagged SD picture of this height is taken as coded
// with the 625-line system's primaries, any other SD size with the
// 525-line system's.
constexpr int kPalLines = 576;

// One value of a video's tags as found, and whether it is given to the
// other video where that lacks it.
template <typename Value>
struct Found {
  Value value;
  bool tagged;
  bool gives;
};

template <typename Value>
using Pair = std::array<std::pair<Value, TagSource>, 2>;

template <typename Value>
Pair<Value> choose(const std::array<Found<Value>, 2>& found, Value guess,
                   const std::array<std::optional<Value>, 2>& set) {
  Pair<Value> chosen;
  for (std::size_t side = 0; side < 2; ++side) {
    const Found<Value>& other = found[1 - side];
    if (set[side]) {
      chosen[side] = {*set[side], TagSource::Set};
    } else if (found[side].tagged) {
      chosen[side] = {found[side].value, TagSource::Tagged};
    } else if (other.gives) {
      chosen[side] = {other.value, TagSource::FromOther};
    } else {
      chosen[side] = {guess, TagSource::Guessed};
    }
  }
  return chosen;
}

// The larger by pixels, the first where both are as large.
const ColourTags& largerOf(const std::array<ColourTags, 2>& found) {
  const auto pixels = [](const ColourTags& tags) {
    return static_cast<long long>(tags.width) * tags.height;
  };
  return pixels(found[1]) > pixels(found[0]) ? found[1] : found[0];
}

AVColorPrimaries guessedPrimaries(const ColourTags& larger) {
  if (takenAsHd(larger.width, larger.height)) return AVCOL_PRI_BT709;
  return larger.height == kPalLines ? AVCOL_PRI_BT470BG : AVCOL_PRI_SMPTE170M;
}

// An RGB picture's tags tell nothing of how the other's Y'CbCr was coded:
// it gives none.
bool givesTags(const ColourTags& tags) {
  const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(tags.format);
  return described == nullptr || (described->flags & AV_PIX_FMT_FLAG_RGB) == 0;
}

// Each video's value of one tag, taken from its tags by `value` and
// `tagged`.
template <typename Value, typename ValueOf, typename TaggedOf>
std::array<Found<Value>, 2> foundOf(const std::array<ColourTags, 2>& found,
                                    ValueOf value, TaggedOf tagged) {
  std::array<Found<Value>, 2> both;
  for (std::size_t side = 0; side < 2; ++side) {
    const ColourTags& tags = found[side];
    both[side] = {value(tags), tagged(tags), tagged(tags) && givesTags(tags)};
  }
  return both;
}

}  // namespace

std::array<ChosenTags, 2> chooseTags(const std::array<ColourTags, 2>& found,
                                     const PairTagSettings& settings) {
  const ColourTags& larger = largerOf(found);
  const auto matrix = choose<AVColorSpace>(
      foundOf<AVColorSpace>(
          found, [](const ColourTags& t) { return t.matrix; },
          [](const ColourTags& t) { return t.matrixTagged; }),
      guessedMatrix(larger.width, larger.height),
      {settings[0].matrix, settings[1].matrix});
  // Limited, as every player takes a stream whose range is not told.
  const auto range =
      choose<bool>(foundOf<bool>(
                       found, [](const ColourTags& t) { return t.fullRange; },
                       [](const ColourTags& t) { return t.rangeTagged; }),
                   false, {settings[0].fullRange, settings[1].fullRange});
  const auto primaries = choose<AVColorPrimaries>(
      foundOf<AVColorPrimaries>(
          found, [](const ColourTags& t) { return t.primaries; },
          [](const ColourTags& t) { return t.primariesTagged; }),
      guessedPrimaries(larger), {settings[0].primaries, settings[1].primaries});
  // BT.601's curve is BT.709's: one guess for every size.
  const auto transfer = choose<AVColorTransferCharacteristic>(
      foundOf<AVColorTransferCharacteristic>(
          found, [](const ColourTags& t) { return t.transfer; },
          [](const ColourTags& t) { return t.transferTagged; }),
      AVCOL_TRC_BT709, {settings[0].transfer, settings[1].transfer});
  std::array<ChosenTags, 2> chosen;
  for (std::size_t side = 0; side < 2; ++side) {
    ChosenTags& one = chosen[side];
    one.tags = found[side];
    std::tie(one.tags.matrix, one.matrix) = matrix[side];
    std::tie(one.tags.fullRange, one.range) = range[side];
    std::tie(one.tags.primaries, one.primaries) = primaries[side];
    std::tie(one.tags.transfer, one.transfer) = transfer[side];
  }
  return chosen;
}

namespace {

const char* sourceWord(TagSource source) {
  switch (source) {
    case TagSource::Set:
      return "set";
    case TagSource::FromOther:
      return "from the other";
    case TagSource::Guessed:
      return "guessed";
    default:
      return "tagged";
  }
}

}  // namespace

std::string sourcesNote(const ChosenTags& chosen) {
  const std::array<std::pair<const char*, TagSource>, 4> values = {
      {{"matrix", chosen.matrix},
       {"range", chosen.range},
       {"primaries", chosen.primaries},
       {"transfer", chosen.transfer}}};
  std::vector<std::string> parts;
  for (const TagSource source :
       {TagSource::Set, TagSource::FromOther, TagSource::Guessed}) {
    std::string names;
    for (const auto& [name, from] : values) {
      if (from != source) continue;
      names += (names.empty() ? "" : ", ") + std::string(name);
    }
    if (names.empty()) continue;
    parts.push_back(names + " " + sourceWord(source));
  }
  if (parts.empty()) return {};
  const bool allAlike = chosen.range == chosen.matrix &&
                        chosen.primaries == chosen.matrix &&
                        chosen.transfer == chosen.matrix;
  if (allAlike) return std::string("(") + sourceWord(chosen.matrix) + ")";
  std::string note = "(";
  for (std::size_t part = 0; part < parts.size(); ++part)
    note += (part == 0 ? "" : "; ") + parts[part];
  return note + ")";
}

std::string describe(const ChosenTags& chosen) {
  return describe(chosen.tags, sourcesNote(chosen));
}

}  // namespace drs
