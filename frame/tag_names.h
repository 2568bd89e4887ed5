#pragma once
// The names the command line knows for the colour tags it may set: short
// ones, as the standards are called ("709", "pq"), a few with the word
// FFmpeg's tool takes beside them ("tv", "pc").

#include <optional>
#include <string>

#include "frame/tag_choice.h"

namespace drs {

enum class TagKind { Matrix, Range, Primaries, Transfer };

constexpr TagKind kTagKinds[] = {TagKind::Matrix, TagKind::Range,
                                 TagKind::Primaries, TagKind::Transfer};

// The option's own word: "matrix" for --matrix=.
const char* tagKindName(TagKind kind);

// Sets the value of this kind that `name` names; false, leaving the
// settings as they were, where it names none.
bool setTagNamed(TagKind kind, const std::string& name, TagSettings& settings);

// Every name this kind knows, in the order the README lists them:
// "601, 709, 2020, 2020c, 240m, fcc".
std::string knownTagNames(TagKind kind);

}  // namespace drs
