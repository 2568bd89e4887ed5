#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace drs {
namespace {

// Read and write for the owner, read for the rest, before the umask: as
// any program's new file.
constexpr mode_t kNewFileMode = 0644;

NewFileResult failure() { return {NewFile::Failed, std::strerror(errno)}; }

bool writeAll(int file, const std::vector<unsigned char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote =
        ::write(file, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

NewFileResult writeNewFile(const std::string& path,
                           const std::vector<unsigned char>& bytes) {
  // O_EXCL: the name is taken in the same call that finds it free.
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          kNewFileMode);
  if (file < 0) {
    if (errno == EEXIST) return {NewFile::Exists, {}};
    return failure();
  }
  const bool written = writeAll(file, bytes);
  NewFileResult result =
      written ? NewFileResult{NewFile::Written, {}} : failure();
  if (::close(file) != 0 && written) result = failure();
  if (result.outcome != NewFile::Written) ::unlink(path.c_str());
  return result;
}

}  // namespace drs
