#include "player/snapshot.h"

#include <cstdio>
#include <thread>

#include "platform/platform.h"
#include "platform/png.h"
#include "player/band.h"
#include "player/picture.h"

namespace drs {
namespace {

// Six digits sort the frames of a film of over an hour at 60 fps.
constexpr char kFrameFormat[] = "-frame%06lld";
constexpr char kPngExtension[] = ".png";
constexpr char kViewName[] = "view";
// Presses of p on one pair, or videos of one name: far more than anyone
// saves of one frame.
constexpr int kMostCopies = 1000;

std::string inFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  if (last == '/' || last == '\\') return folder + name;
  return folder + "/" + name;
}

// A picture to save: what it is, and the name and frame it is saved by.
struct ToSave {
  cv::Mat picture;
  std::string name;
  FrameIndex frame = 0;
  std::vector<unsigned char> bytes;
};

// A whole 2160p frame at 16 bits takes about a second to encode: the three
// pictures are encoded side by side.
void encodeAll(std::vector<ToSave>& pictures) {
  std::vector<std::thread> encoders;
  encoders.reserve(pictures.size());
  for (ToSave& picture : pictures) {
    encoders.emplace_back(
        [&picture] { picture.bytes = pngOf(picture.picture); });
  }
  for (std::thread& encoder : encoders) encoder.join();
}

// Under the first free name of its series; false, with the reason, where
// it cannot be written at all.
bool saveUnderFreeName(const ToSave& picture, const std::string& folder,
                       SavedFiles& saved) {
  if (picture.bytes.empty()) {
    saved.failure = "the picture could not be encoded";
    return false;
  }
  for (int copy = 1; copy <= kMostCopies; ++copy) {
    const std::string path =
        inFolder(folder, savedName(picture.name, picture.frame, copy));
    const NewFileResult result = writeNewFile(path, picture.bytes);
    if (result.outcome == NewFile::Written) {
      saved.paths.push_back(path);
      return true;
    }
    if (result.outcome == NewFile::Failed) {
      saved.failure = result.reason;
      return false;
    }
  }
  saved.failure = "every name for it is taken";
  return false;
}

}  // namespace

std::string savedName(const std::string& name, FrameIndex frame, int copy) {
  constexpr std::size_t kLongest = 64;
  char number[kLongest];
  std::snprintf(number, sizeof number, kFrameFormat,
                static_cast<long long>(frame));
  std::string file = name + number;
  if (copy > 1) file += "-" + std::to_string(copy);
  return file + kPngExtension;
}

std::string videoName(const std::string& path) {
  std::string name = fileName(path);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

SavedFiles saveFrames(PlayerState& state, const std::string& folder) {
  SavedFiles saved;
  if (state.videos[0].frame.empty() || state.videos[1].frame.empty()) {
    saved.failure = "no frames are on screen yet";
    return saved;
  }
  std::vector<ToSave> pictures;
  pictures.push_back(
      {pictureToShow(state).clone(), kViewName, state.videos[0].shown, {}});
  for (std::size_t video = 0; video < kVideos; ++video) {
    VideoState& shown = state.videos[video];
    pictures.push_back(
        {state.picture.converters[video].wholeAtDepth(shown.frame).clone(),
         videoName(shown.path),
         shown.shown,
         {}});
  }
  encodeAll(pictures);
  for (const ToSave& picture : pictures) {
    if (!saveUnderFreeName(picture, folder, saved)) break;
  }
  return saved;
}

std::string savedReport(const SavedFiles& saved, const std::string& folder) {
  std::string line;
  if (!saved.paths.empty()) {
    line = "saved";
    for (const std::string& path : saved.paths) line += " " + path;
  }
  if (!saved.failure.empty()) {
    if (!line.empty()) line += "; ";
    line += "can't save frames in " + (folder.empty() ? "." : folder) + ": " +
            saved.failure;
  }
  return line + "\n";
}

}  // namespace drs
