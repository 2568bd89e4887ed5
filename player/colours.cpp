/*
 * Picks the colour tags for a pair of frames and either applies them or puts them into words, both
 * through chosenFor, so that the picture and its label rest on the same choice.
 */
#include "player/colours.h"

namespace drs {
namespace {

std::array<ChosenTags, kVideos> chosenFor(const Frame& first,
                                          const Frame& second,
                                          const PairTagSettings& settings) {
  // Both frames' tags go in together, as the choice for one may depend on the other.
  return chooseTags({first.foundTags(), second.foundTags()}, settings);
}

}  // namespace

std::array<Frame, kVideos> inChosenColours(const Frame& first,
                                           const Frame& second,
                                           const PairTagSettings& settings) {
  const std::array<ChosenTags, kVideos> chosen =
      chosenFor(first, second, settings);
  return {first.withTags(chosen[0].tags), second.withTags(chosen[1].tags)};
}

std::string chosenColoursText(const Frame& first, const Frame& second,
                              const PairTagSettings& settings,
                              std::size_t video) {
  const Frame& shown = video == 0 ? first : second;
  // With nothing decoded the text is empty, and videoLine then falls back on the reel's own
  // format.
  if (shown.decoded() == nullptr) return {};
  return describe(chosenFor(first, second, settings)[video]);
}

}  // namespace drs
