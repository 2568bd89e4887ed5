#pragma once
// What a file's own header tells of the length of its first video stream,
// where the container's figure (the longest of all its streams, offsets
// included) is the wrong one: a Matroska file whose sound goes on past
// its picture, or one whose times start late.

#include <optional>
#include <string>

namespace drs {

// The seconds from the stream's first frame to its end, as the header
// tells them; nothing where it does not, or where no reader for it is
// built in.
std::optional<double> videoStreamSeconds(const std::string& path);

}  // namespace drs
