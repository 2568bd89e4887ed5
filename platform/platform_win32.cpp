// Windows desktops.

#include <fcntl.h>
#include <io.h>
// clang-format off
#include <windows.h>
#include <shellapi.h>  // after windows.h, whose definitions it builds on
#include <timeapi.h>
// clang-format on

#include <opencv2/highgui/highgui_c.h>

#include <algorithm>
#include <bitset>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <opencv2/core/utility.hpp>
#include <string>

#include "platform/platform.h"

namespace drs {

// Answers the program's platform questions through Win32 calls. Program text is UTF-8 while the
// system's wide calls take UTF-16, so utf8Of and wideOf convert wherever the two meet. Nothing is
// kept here between calls, but several functions change settings of the whole process, such as its
// environment or the modes of its output streams.
void quietVideoDecoder() {
  _putenv_s("OPENCV_FFMPEG_LOGLEVEL", "-8");
}  // AV_LOG_QUIET

// Counts the set bits of the process's affinity mask: a mask of 0x0F gives 4. A failed query or an
// empty mask gives 1, so callers get at least one core.
int coresAllowed() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0)
    return 1;
  const auto cores = static_cast<int>(
      std::bitset<sizeof(DWORD_PTR) * CHAR_BIT>(process).count());
  return cores > 0 ? cores : 1;
}

void fitLibraryThreads() { cv::setNumThreads(coresAllowed()); }

void keepWaitsFine() {
  constexpr UINT kTimerMs = 1;  // the finest the system timer offers
  timeBeginPeriod(kTimerMs);
}

namespace {

// CommandLineToArgvW puts the pointer array and its strings in one block, so a single LocalFree
// releases them all.
struct LocalFreer {
  void operator()(LPWSTR* words) const { LocalFree(words); }
};

std::string utf8Of(const wchar_t* wide) {
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // With a length of -1 the count includes the terminating zero, so 0 means failure and 1 an empty
  // text. A two-byte letter gives 3, and 2 bytes remain after pop_back.
  if (bytes <= 1) return {};
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr,
                      nullptr);
  text.pop_back();  // the terminating zero
  return text;
}

std::wstring wideOf(const std::string& utf8) {
  const int chars =
      MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  if (chars <= 1) return {};
  std::wstring text(static_cast<std::size_t>(chars), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text.data(), chars);
  text.pop_back();
  return text;
}

}  // namespace

// In text mode the C runtime would write each line feed as a carriage return and a line feed.
void keepConsoleBytes() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> commandLineWords(int argc, const char* const* argv) {
  int count = 0;
  const std::unique_ptr<LPWSTR, LocalFreer> wide(
      CommandLineToArgvW(GetCommandLineW(), &count));
  // The words are split afresh from the process's own wide command line; if that fails or their
  // number differs from argc, argv is passed on unchanged.
  if (!wide || count != argc) return {argv, argv + argc};
  std::vector<std::string> words;
  words.reserve(static_cast<std::size_t>(count));
  for (int word = 0; word < count; ++word)
    words.push_back(utf8Of(wide.get()[word]));
  return words;
}

void showWindowTitle(const std::string& title) {
  // The library hands out the picture's own window, inside the frame that
  // carries the title.
  auto* picture = static_cast<HWND>(cvGetWindowHandle(title.c_str()));
  if (picture == nullptr) return;
  SetWindowTextW(GetAncestor(picture, GA_ROOT), wideOf(title).c_str());
}

bool windowSystemAvailable() { return true; }

cv::Size screenSize() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

std::uint64_t physicalMemoryBytes() {
  MEMORYSTATUSEX status{};
  // The call fails unless the structure's size is filled in first.
  status.dwLength = sizeof(status);
  if (GlobalMemoryStatusEx(&status) == 0) return 0;
  return status.ullTotalPhys;
}

std::uint64_t availableMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (GlobalMemoryStatusEx(&status) == 0) return 0;
  return status.ullAvailPhys;
}

void* takePages(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void givePagesBack(void* pages, std::size_t /*bytes*/) {
  // MEM_RELEASE demands a size of zero and the address that takePages returned, and frees the
  // whole reservation.
  if (pages != nullptr) VirtualFree(pages, 0, MEM_RELEASE);
}

namespace {

// The system's words for its last error, in UTF-8.
std::string lastErrorText() {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, GetLastError(), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (length == 0 || text == nullptr)
    return "error " + std::to_string(GetLastError());
  std::string words = utf8Of(text);
  LocalFree(text);
  // System messages usually end in a full stop and a line break; stripping them lets the words
  // stand inside a longer line.
  while (!words.empty() &&
         (words.back() == '\n' || words.back() == '\r' || words.back() == '.'))
    words.pop_back();
  return words;
}

struct HandleCloser {
  void operator()(HANDLE file) const { CloseHandle(file); }
};

}  // namespace

bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

NewFileResult writeNewFile(const std::string& path,
                           const std::vector<unsigned char>& bytes) {
  const std::wstring wide = wideOf(path);
  // CREATE_NEW: the name is taken in the same call that finds it free.
  HANDLE opened = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    // Returning here leaves a file that was already there untouched, since the deletion below is
    // reached only after this call created the file.
    if (GetLastError() == ERROR_FILE_EXISTS) return {NewFile::Exists, {}};
    return {NewFile::Failed, lastErrorText()};
  }
  NewFileResult result{NewFile::Written, {}};
  {
    // Opened without sharing, the file can't be deleted while this handle is open, so the block
    // closes it before DeleteFileW runs.
    const std::unique_ptr<void, HandleCloser> file(opened);
    std::size_t done = 0;
    while (done < bytes.size()) {
      // WriteFile takes a 32-bit count, so 2.5 GiB goes out in at least three writes.
      constexpr std::size_t kLargestWrite = 1U << 30;  // within a DWORD
      const auto part =
          static_cast<DWORD>(std::min(bytes.size() - done, kLargestWrite));
      DWORD wrote = 0;
      if (WriteFile(opened, bytes.data() + done, part, &wrote, nullptr) == 0 ||
          wrote == 0) {
        result = {NewFile::Failed, lastErrorText()};
        break;
      }
      done += wrote;
    }
  }
  if (result.outcome != NewFile::Written) DeleteFileW(wide.c_str());
  return result;
}

}  // namespace drs
