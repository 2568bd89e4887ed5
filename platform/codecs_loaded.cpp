// The module loaded through the dynamic loader, from the program's folder
// or the build's (the tests and benchmarks run from folders of their own).

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string>

#include "platform/codecs.h"

namespace drs {
namespace {

constexpr char kModuleName[] = "libdualreelscope_codecs.so";
constexpr char kEntryName[] = "dualreelscopeLibraryCodecs";
constexpr std::size_t kPathCapacity = 4096;  // PATH_MAX on Linux

struct ModuleCloser {
  void operator()(void* module) const { dlclose(module); }
};
using ModuleHandle = std::unique_ptr<void, ModuleCloser>;

// The program's own folder, with its last slash; empty where unknown.
std::string programFolder() {
  std::array<char, kPathCapacity> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return "";
  const std::string program(path.data(), static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

ModuleHandle loadModule() {
  const std::string folder = programFolder();
  // Beside the program in the build, in its library folder once
  // installed, else where the build put it.
  for (const std::string& path :
       {folder + kModuleName,
        folder + DUALREELSCOPE_CODECS_INSTALLED + "/" + kModuleName,
        std::string(DUALREELSCOPE_CODECS_MODULE)}) {
    // Its symbols stay its own: the library's, which the program loads
    // too, are shared all the same.
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
      return ModuleHandle(module);
  }
  return nullptr;
}

}  // namespace

const LibraryCodecs* libraryCodecs() {
  // Loaded once for the process: captures and pictures it made live on
  // while the program runs, and it stays loaded until the program ends.
  static const ModuleHandle module = loadModule();
  static const LibraryCodecs* const codecs = [] {
    if (!module) return static_cast<const LibraryCodecs*>(nullptr);
    using Entry = const LibraryCodecs* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(module.get(), kEntryName));
    return entry != nullptr ? entry() : nullptr;
  }();
  return codecs;
}

}  // namespace drs
