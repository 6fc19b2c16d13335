#include "records/fatal.hpp"

#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "records/record_file.hpp"

namespace structural::records {
namespace {

// The diagnostic line: its text up to the file's name laid out in a fixed
// buffer, then the folder of a relative name and the name itself, written
// together in one call.
class DiagnosticLine {
 public:
  void add(std::string_view text) {
    const std::size_t n = std::min(text.size(), sizeof text_ - size_);
    std::memcpy(text_ + size_, text.data(), n);
    size_ += n;
  }
  void add(int number) {
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    add(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  // Ends the line with the full path of a file name as the program opened
  // it, a relative name taken from the current working directory, and hands
  // the line's parts (the text, the folder, the separator, the name, the
  // line end) to use(parts, count). A folder path longer than PATH_MAX is
  // asked for in a buffer that grows to it; where the folder's path cannot be
  // found at all (the folder was removed, a folder above it may not be read,
  // no memory for it), the name stands as it was opened.
  template <class Use>
  void with_full_path(std::string_view name, Use&& use) {
    char short_folder[PATH_MAX];
    std::unique_ptr<char[]> long_folder;
    const char* folder = nullptr;
    if (name.empty() || name.front() != '/') {
      folder = ::getcwd(short_folder, sizeof short_folder);
      for (std::size_t size = 2 * sizeof short_folder; folder == nullptr && errno == ERANGE; size *= 2) {
        long_folder.reset(new (std::nothrow) char[size]);
        if (!long_folder) break;
        folder = ::getcwd(long_folder.get(), size);
      }
    }
    const std::string_view path(folder != nullptr ? folder : "");
    const bool separate = !path.empty() && path.back() != '/';
    iovec parts[] = {
        {text_, size_},
        {const_cast<char*>(path.data()), path.size()},
        {const_cast<char*>("/"), separate ? std::size_t{1} : 0},
        {const_cast<char*>(name.data()), name.size()},
        {const_cast<char*>("\n"), 1},
    };
    use(parts, sizeof parts / sizeof parts[0]);
  }
  // Writes the line to the standard error stream.
  void write_with_full_path(std::string_view name) { with_full_path(name, write_all); }

 private:
  // Writes the parts in turn, as far as the standard error takes them.
  static void write_all(iovec* part, std::size_t count) {
    while (count > 0) {
      const ssize_t n = ::writev(STDERR_FILENO, part, static_cast<int>(count));
      if (n <= 0) return;  // nowhere left to report to; the exit status still tells
      auto left = static_cast<std::size_t>(n);
      for (; count > 0 && left >= part->iov_len; ++part, --count) left -= part->iov_len;
      if (count > 0) {
        part->iov_base = static_cast<char*>(part->iov_base) + left;
        part->iov_len -= left;
      }
    }
  }
  // The program's name, the failure and the unit: far less than this.
  char text_[512];
  std::size_t size_ = 0;
};

// The diagnostic line up to the file's name.
DiagnosticLine describe(const char* program, int failure_number, int unit) {
  DiagnosticLine line;
  line.add(program);
  line.add(": severe (");
  line.add(failure_number);
  line.add("): ");
  line.add(describe_failure(failure_number));
  line.add(", unit ");
  line.add(unit);
  line.add(", file ");
  return line;
}

}  // namespace

void hold_write_signals() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGPIPE);
  sigaddset(&held, SIGXFSZ);
  // A held signal stays pending and is dropped when the program ends; the
  // write that raised it fails with EPIPE or EFBIG.
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

int report_fatal(const char* program, int failure_number, int unit, std::string_view file_name) {
  describe(program, failure_number, unit).write_with_full_path(file_name);
  return failure_number;
}

int report_fatal(const char* program, const IoFailure& failure) {
  return report_fatal(program, failure.number(), failure.unit(), failure.file_name());
}

std::string fatal_line(const char* program, const IoFailure& failure) {
  std::string text;
  describe(program, failure.number(), failure.unit())
      .with_full_path(failure.file_name(), [&](const iovec* parts, std::size_t count) {
        // Every part but the line end.
        for (std::size_t k = 0; k + 1 < count; ++k)
          text.append(static_cast<const char*>(parts[k].iov_base), parts[k].iov_len);
      });
  return text;
}

int report_out_of_memory(const char* program) {
  const RecordFile::Connection file = RecordFile::last_opened();
  return report_fatal(program, failure::OUT_OF_MEMORY, file.unit, file.name);
}

}  // namespace structural::records
