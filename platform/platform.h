#pragma once
// What the program needs of the platform beyond the vision library: one
// header, with one implementation per platform chosen by the build.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace drs {

// Keeps the video decoder's own messages off the console; must run before
// the first video is opened.
void quietVideoDecoder();

// Has the vision library's parallel loops run on as many threads as the
// process has cores to run on. Windows' library counts every core of the
// machine, so a process kept to two would split each picture for fifteen
// threads that only wait their turn; elsewhere the library counts right.
void fitLibraryThreads();

// The cores that the process may run on (its affinity, as taskset sets
// it), at least one: what the decoders' threads are sized by.
int coresAllowed();

// Has the calling thread, and the threads it starts from then on, give way
// to the program's other threads where all the cores are busy: a video's
// decoding then takes the time that the loop, which answers keys and shows
// pictures, leaves it. Nothing changes where the platform cannot lower a
// thread and those it starts alone.
void giveWayToTheLoop();

// Has the calling thread, and the threads it starts from then on, run only
// on time that no other thread of the machine wants (below giveWayToTheLoop
// too): work that may wait for as long as playing keeps the cores busy.
// Nothing changes where the platform has no such class of its own.
void runOnIdleTimeOnly();

// Has a short wait last about what it asks for. Windows' timer ticks every
// 15.6 ms unless the process asks for a finer one, and a wait of 2 ms for
// the next picture's deadline would last a whole tick.
void keepWaitsFine();

// Has the console take the program's output byte for byte: where the C
// runtime would turn each newline into a carriage return and a newline
// (Windows), it no longer does. Runs before anything is printed.
void keepConsoleBytes();

// The command line's words in UTF-8, the encoding the video reader takes
// file names in. Windows hands main() its words in the local code page,
// which holds few of the world's letters; elsewhere they pass unchanged.
std::vector<std::string> commandLineWords(int argc, const char* const* argv);

// Shows the window's title, given in UTF-8, as it reads: Windows' own
// window takes its title in the local code page.
void showWindowTitle(const std::string& title);

// Whether a window can be shown at all (on X11: whether a display answers).
bool windowSystemAvailable();

// What the console says, and the status the program ends with, where no
// window can be shown.
constexpr char kNoWindowMessage[] = "can't open a window: no display found. ";
constexpr int kNoWindowStatus = -1;

// Where the window system fails the program as its first window opens
// (Qt aborts when it cannot connect to the display it was given, or finds
// no platform plugin), the program ends with kNoWindowMessage and
// kNoWindowStatus instead of a signal. Runs before the first window opens.
void endPlainlyWithoutWindowSystem();
// The window system's side of the process made ready before its first
// window (under Qt, its application, which takes a few tens of ms), so
// that it can start while the videos open, on the thread that shows the
// windows. What the window system says meanwhile is held until
// endPlainlyWithoutWindowSystem, and dropped where the program ends
// before it; a failure ends the program as there.
void startWindowSystem();

// The size of the screen windows open on; empty when it cannot be told.
cv::Size screenSize();

// Keeps the window's picture exactly what the program shows: where the
// window system zooms and pans its own view of it (Qt's, by the mouse
// wheel and by its keyboard shortcuts), those events are taken from it,
// and the wheel's are handed to `wheel` instead (the point in the
// window's picture, the notches away from the viewer). `keyPressed` hears
// of each key press as it reaches the window, before the library takes
// its code, and answers whether the library may take it now: false while
// the key before it is unread, and the press then comes again after the
// next read. Every key pressed while the window has the focus reaches the
// library's window, whatever part of it holds the focus. `closed` hears of
// the window's close button. False where the window has no such view of
// its own; its mouse callback then tells of the wheel, and nothing of keys
// or of the close button.
using WheelSink = std::function<void(cv::Point2f at, int steps)>;
struct WindowSinks {
  WheelSink wheel;
  std::function<bool()> keyPressed;
  std::function<void()> closed;
};
bool keepWindowViewOurs(WindowSinks sinks);

// Delivers the window system's pending events (paints, keys, the mouse)
// at once, without the library's timed wait for a key and its sleep
// (nothing is done where the platform has no such call). Returns the code
// of a key where the delivery reads one itself (see deliveryReadsKeys);
// else a key is left to the library's next wait, and it returns
// kNoKeyDelivered.
constexpr int kNoKeyDelivered = -1;  // as the library's waits tell of none
int deliverWindowEvents();

// Takes the program's windows off the screen now, before the process
// ends, which it may take a while to do.
void hideWindowsNow();

// Whether deliverWindowEvents reads the keys it delivers, as the
// library's wait would, so that none is lost without the window telling
// of key presses.
bool deliveryReadsKeys();

// The machine's physical memory in bytes; 0 when it cannot be told.
std::uint64_t physicalMemoryBytes();
// The memory that programs may take now without the system swapping, in
// bytes; 0 when it cannot be told.
std::uint64_t availableMemoryBytes();

// A large block straight from the system, in whole pages, and given back
// to it when freed: pictures taken and dropped by the hundred would leave
// the allocator's heaps holding memory freed in the middle of them (a
// gigabyte and more at 2160p). Null where the system refuses it.
void* takePages(std::size_t bytes);
void givePagesBack(void* pages, std::size_t bytes);

// Whether standard error is a terminal, where a bar of progress can be
// drawn and redrawn.
bool standardErrorIsTerminal();

// Writes `bytes` into a new file at `path` (UTF-8), which must not exist
// yet: a file there is never overwritten, even one that appears while
// the name is chosen. A file left half written is removed again.
enum class NewFile { Written, Exists, Failed };
struct NewFileResult {
  NewFile outcome = NewFile::Failed;
  std::string reason;  // the system's words, where it failed
};
NewFileResult writeNewFile(const std::string& path,
                           const std::vector<unsigned char>& bytes);

// Has the C library take blocks of a few MiB and up (pictures and their
// planes) straight from the system, and give them back when they are
// freed, where it can be told so: else its heaps keep what a run of
// seeks and views frees in their middle, a hundred MiB and more at 2160p.
void giveLargeBlocksBack();
// Gives the system back the pages that lie free inside the C library's
// heaps, where it can be told so: a decoder opened anew frees its tables
// in the middle of them, and those pages stay the process's otherwise.
void giveFreedHeapBack();

}  // namespace drs
