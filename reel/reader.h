#pragma once
// What reads one video's frames for its reel, in presentation order, as
// decoded: FFmpeg's own libraries, or the vision library's capture (in
// 8-bit BGR, upright) where asked for by name. Only the reel's thread
// calls a reader.

#include <functional>
#include <memory>
#include <string>

#include "frame/frame.h"
#include "frame/frame_index.h"

namespace drs {

class FrameTimes;

// What a read tells of the frame it gave.
struct FrameRead {
  // Where the reader knows it from the file's own times; else the reel
  // counts the frames on from where it stands.
  FrameIndex index = kIndexUnknown;
  double timeMs = 0.0;  // the frame's own time, from the stream's start
  // Lost to damage: its packet gave no picture, so it stands in with the
  // picture of frame `shows` (the last good one before it), at its own
  // index and time.
  bool damaged = false;
  FrameIndex shows = kIndexUnknown;
};

// A file that FFmpeg's libraries do not open is not handed on to the
// capture: the capture reads through the same libraries, so it opens
// nothing more, and its back ends load their plugins through a loader
// that two videos opening at once can crash.
enum class ReaderKind {
  Any,     // FFmpeg's libraries, the program's reader
  Ffmpeg,  // FFmpeg's libraries alone
  Capture  // the vision library's capture alone, for its inexact seeks
};

struct ReaderOptions {
  ReaderKind kind = ReaderKind::Any;
  // Threads for the decoder: 1 decodes on the reel's thread alone.
  int decoderThreads = 1;
  // Decoded for a glance, as the alignment reads pictures shrunk to a few
  // cells: the loop filter skipped and the decoder's fast shortcuts taken,
  // which cost nothing at that size and save a good part of the decoding.
  bool glance = false;
  // Told, from a thread of the reader's own, the video's length in frames
  // once the file has told every frame's time.
  std::function<void(FrameIndex)> lengthKnown;
};

class Reader {
 public:
  Reader() = default;
  virtual ~Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  Reader(Reader&&) = delete;
  Reader& operator=(Reader&&) = delete;

  // The next frame into `frame`, or passed over where `frame` is null.
  // False where no frame came: the video has ended, or is cut off there.
  // Read through numberedByTimes (FFmpeg's reader is), the n-th read from
  // the start is frame n, a stand-in where damage took its picture.
  virtual bool read(Frame* frame, FrameRead& read) = 0;
  // Brings the reader to where its next read gives frame `target`, or a
  // frame near it; true where it lands on `target` for certain.
  virtual bool seek(FrameIndex target) = 0;
  // Back to where the next read gives the first frame, for certain.
  virtual void rewind() = 0;

  [[nodiscard]] virtual double framesPerSecond() const = 0;
  // As the file tells it on opening; 0 or less where it tells none.
  [[nodiscard]] virtual double frameCount() const = 0;
  // Whether each read tells its frame's index and each seek lands where it
  // says, so that nothing read needs checking against frames held.
  [[nodiscard]] virtual bool exact() const = 0;
  // The pixel format, colour matrix and range of the frames read last, as
  // the labels show them.
  [[nodiscard]] virtual const std::string& format() const = 0;
  // How many frames' worth of memory the decoder holds at most, beyond the
  // frames read: the ones its threads decode, with their own tables, and
  // the ones they refer to.
  [[nodiscard]] virtual int framesInFlight() const = 0;
  // Every frame's time from the file, where the reader reads them; it may
  // be asked from any thread.
  [[nodiscard]] virtual std::shared_ptr<const FrameTimes> times() const = 0;
};

// The reader that the options ask for; nothing where none opens the file
// as a video, with the reason in `why` where given, in FFmpeg's words
// where it has them ("No such file or directory").
std::unique_ptr<Reader> openReader(const std::string& path,
                                   const ReaderOptions& options,
                                   std::string* why = nullptr);

// Where either video does not open, in the player and the batch alike.
constexpr char kCannotOpenMessage[] = "can't open video. ";

// The console's line on a video that did not open, as the window's title
// names the videos: "[1] a.mp4: No such file or directory".
std::string notOpenedLine(int videoNumber, const std::string& path,
                          const std::string& why);

std::unique_ptr<Reader> openFfmpegReader(const std::string& path,
                                         const ReaderOptions& options,
                                         std::string* why = nullptr);
std::unique_ptr<Reader> openCaptureReader(const std::string& path);

}  // namespace drs
