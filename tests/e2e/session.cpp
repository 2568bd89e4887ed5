#include "tests/e2e/session.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <utility>

namespace drs::e2e {
namespace {

constexpr int kExitedBySignal = -2;

// The tests that hold the second display (see tests/CMakeLists.txt) run
// their windows, their X tools and their own connections there: moved
// before main, ahead of any connection. Without a second display they
// cannot keep out of the first one's way, and say so.
const bool kOnItsDisplay = [] {
  if (std::getenv("DUALREELSCOPE_ON_DISPLAY_B") == nullptr) return true;
  const char* second = std::getenv("DUALREELSCOPE_DISPLAY_B");
  if (second == nullptr || *second == '\0') {
    std::fprintf(stderr,
                 "no second display: run the tests through scripts/test.sh, "
                 "or source scripts/xvfb.sh first\n");
    std::exit(1);
  }
  setenv("DISPLAY", second, 1);
  return true;
}();

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An X tool that hangs (seen once under load) would hold the test until
// ctest's own limit; past this it is ended, and its call counts as failed.
constexpr char kToolTimeLimit[] = "timeout -k 2 10 ";
constexpr int kTimedOut = 124;  // timeout's status for a command it ended

// The tool's output, or nothing where it failed or ran out of time.
std::optional<std::string> runTool(const std::string& command) {
  std::string output;
  FILE* pipe = popen((kToolTimeLimit + command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  char buffer[256];
  size_t count = 0;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output.append(buffer, count);
  const int status = pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) >= kTimedOut) {
    return std::nullopt;
  }
  return output;
}

// For tools whose output is not needed, or is empty where the call failed.
std::string runCommand(const std::string& command) {
  return runTool(command).value_or("");
}

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// The program under test: the one built beside the tests, or the one named
// in DUALREELSCOPE_PROGRAM (the Windows build), started through the
// program named in DUALREELSCOPE_LAUNCHER where it needs one (wine).
std::vector<std::string> programWords() {
  std::vector<std::string> words;
  const char* launcher = std::getenv("DUALREELSCOPE_LAUNCHER");
  if (launcher != nullptr && *launcher != '\0') words.emplace_back(launcher);
  const char* program = std::getenv("DUALREELSCOPE_PROGRAM");
  words.emplace_back(
      program != nullptr && *program != '\0' ? program : DUALREELSCOPE_BINARY);
  return words;
}

// Under a window manager the window has the focus, and xdotool then sends
// its keys through the X server's test extension; when the program ends on
// a key (Esc), xdotool dies on the window's end between the press and its
// release. The key stays down, and its repeats would reach every window
// after, so every key still down is let go after each sending.
void releaseHeldKeys() {
  constexpr int kKeymapBytes = 32;  // XQueryKeymap's bit for each key code
  constexpr int kBitsPerByte = 8;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  char keymap[kKeymapBytes] = {};
  XQueryKeymap(display, keymap);
  std::string names;
  for (int code = 0; code < kKeymapBytes * kBitsPerByte; ++code) {
    if ((keymap[code / kBitsPerByte] & (1 << (code % kBitsPerByte))) == 0)
      continue;
    const char* name = XKeysymToString(
        XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0));
    if (name != nullptr) names += std::string(" ") + name;
  }
  XCloseDisplay(display);
  if (!names.empty()) runCommand("xdotool keyup" + names);
}

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayLink = std::unique_ptr<Display, DisplayCloser>;

// Whether a window manager runs: it names itself on the root window.
bool managed(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const bool named =
      XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1,
                         False, XA_WINDOW, &type, &format, &items, &after,
                         &data) == Success &&
      items > 0;
  if (data != nullptr) XFree(data);
  return named;
}

// Under a window manager the window takes keys only once the manager has
// given it the focus: Qt drops the keys that come before, where no window
// of its own is active. Without one, keys reach it as soon as it shows.
bool takesKeys(const std::string& window) {
  const DisplayLink display(XOpenDisplay(nullptr));
  if (display == nullptr) return false;
  if (!managed(display.get())) return true;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display.get(), &focus, &revert);
  return focus == std::stoul(window);
}

}  // namespace

double nowSeconds() {
  return std::chrono::duration<double>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
double secondsSince(double start) { return nowSeconds() - start; }

bool haveDisplay() {
  return std::getenv("DISPLAY") != nullptr &&
         std::system("command -v xdotool >/dev/null") == 0 &&
         std::system("command -v import >/dev/null") == 0;
}

Session::Session(std::vector<std::string> arguments, const std::string& input)
    : arguments_(std::move(arguments)) {
  std::ofstream(dir_.file("in")) << input;
  // A key left down by another test's run would repeat into this window.
  releaseHeldKeys();
  spawn();
}

void Session::spawn() {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, dir_.file("in").c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, dir_.file("out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, dir_.file("err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> words = programWords();
  words.insert(words.end(), arguments_.begin(), arguments_.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  status_.reset();
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) !=
      0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

void Session::tellEndedWithoutWindow() const {
  std::fprintf(stderr,
               "the program ended without a window: %d\nout: %s\nerr: %s\n",
               status_.value_or(0), readFile(dir_.file("out")).c_str(),
               readFile(dir_.file("err")).c_str());
}

Session::~Session() {
  int status = 0;
  if (pid_ > 0 && !exited(status)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
}

bool Session::exited(int& status) {
  if (status_) {
    status = *status_;
    return true;
  }
  int raw = 0;
  if (pid_ <= 0 || waitpid(pid_, &raw, WNOHANG) != pid_) return false;
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : kExitedBySignal;
  status = *status_;
  return true;
}

std::optional<std::string> Session::waitForWindow(double seconds) {
  int status = 0;
  std::string found;
  waitUntil(
      [&] {
        if (exited(status)) return true;
        found = firstLine(runCommand("xdotool search --onlyvisible --pid " +
                                     std::to_string(pid_)));
        return !found.empty() && takesKeys(found);
      },
      seconds);
  if (!found.empty() && takesKeys(found)) return found;
  if (exited(status)) tellEndedWithoutWindow();
  return std::nullopt;
}

std::string Session::windowName(const std::string& window) {
  return firstLine(runCommand("xdotool getwindowname " + window));
}

void Session::sendKeys(const std::string& window, const std::string& keys) {
  // Keys one by one with room between them: the window keeps only the
  // last key that arrived while the program was not waiting.
  runCommand("xdotool key --delay 100 --window " + window + " " + keys);
  releaseHeldKeys();
}

void Session::typeKeys(const std::string& window, const std::string& keys,
                       int delayMs) {
  runCommand("xdotool key --delay " + std::to_string(delayMs) + " --window " +
             window + " " + keys);
  releaseHeldKeys();
}

namespace {

std::string moveTo(const std::string& window, cv::Point at) {
  return "xdotool mousemove --window " + window + " " + std::to_string(at.x) +
         " " + std::to_string(at.y);
}

}  // namespace

void Session::wheel(const std::string& window, cv::Point at, int notches) {
  // X11's buttons 4 and 5 are the wheel's notches away and toward.
  const std::string button = notches > 0 ? "4" : "5";
  std::string clicks;
  for (int notch = 0; notch < std::abs(notches); ++notch)
    clicks += " click " + button;
  runCommand(moveTo(window, at) + clicks);
}

void Session::point(const std::string& window, cv::Point at) {
  runCommand(moveTo(window, at));
}

void Session::click(const std::string& window, cv::Point at) {
  runCommand(moveTo(window, at) + " click 1");
}

void Session::drag(const std::string& window, cv::Point from, cv::Point to) {
  runCommand(moveTo(window, from) + " mousedown 1");
  runCommand(moveTo(window, (from + to) / 2));
  runCommand(moveTo(window, to) + " mouseup 1");
}

void Session::closeWindow(const std::string& window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::stoul(window);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;  // the data as longs
  event.xclient.data.l[0] =
      static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XCloseDisplay(display);
}

void Session::resizeWindow(const std::string& window, cv::Size size) {
  runCommand("xdotool windowsize " + window + " " + std::to_string(size.width) +
             " " + std::to_string(size.height));
}

cv::Mat Session::captureOnce(const std::string& window) const {
  const std::string path = dir_.file("capture.png");
  std::remove(path.c_str());
  if (!runTool("import -window " + window + " " + path)) return {};
  return cv::imread(path, cv::IMREAD_COLOR);
}

cv::Mat Session::capture(const std::string& window) const {
  return captureUntil(window, [](const cv::Mat&) { return true; });
}

std::string Session::out() const { return readFile(dir_.file("out")); }

bool Session::waitForOutput(const std::string& text, double seconds) const {
  return waitUntil([&] { return out().find(text) != std::string::npos; },
                   seconds);
}

Finished Session::finish(double seconds) {
  int status = 0;
  if (!waitUntil([&] { return exited(status); }, seconds)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    status_ = kKilled;
    status = kKilled;
  }
  return {status, readFile(dir_.file("out")), readFile(dir_.file("err"))};
}

}  // namespace drs::e2e
