#pragma once
// The vision library's capture and image writers. Their libraries bring in
// most of what the program would load at its start (GStreamer, GDAL and
// their kin: 70 ms of a start on two cores, before main is reached), and
// a run needs them only where FFmpeg's libraries do not open a file or a
// PNG is written; so on Linux they are a module of their own, loaded the
// first time either is asked for (codecs_module.cpp holds both; elsewhere
// it is linked in).

#include <opencv2/core.hpp>
#include <vector>

namespace drs {

// The module's calls. A capture is the module's own; each call may throw
// what the library throws.
struct LibraryCodecs {
  // Opens a file with the first file back end that takes it, the library's
  // own turning off; null where none does. `angle` is the rotation the
  // file asks for, counter-clockwise, or NaN where the back end keeps
  // turning the frames itself.
  void* (*openCapture)(const char* path, double* angle);
  void (*closeCapture)(void* capture);
  bool (*read)(void* capture, cv::Mat* picture);
  bool (*grab)(void* capture);
  double (*get)(void* capture, int property);
  bool (*set)(void* capture, int property, double value);
  // The library's PNG of the picture; false where it writes none.
  bool (*encodePng)(const cv::Mat* picture, std::vector<unsigned char>* bytes);
};

// The module's calls, loaded once; null where the module is missing.
const LibraryCodecs* libraryCodecs();

}  // namespace drs

// The module's one entry, by this name in its table of symbols.
extern "C" const drs::LibraryCodecs* dualreelscopeLibraryCodecs();
