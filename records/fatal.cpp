#include "records/fatal.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include "records/record_file.hpp"

namespace structural::records {
namespace {

// The diagnostic line, laid out in a fixed buffer: room for the full path of
// any file name the system accepts, and the rest of the line.
class DiagnosticLine {
 public:
  void add(std::string_view text) {
    // One place is kept for the line feed.
    const std::size_t n = std::min(text.size(), sizeof text_ - 1 - size_);
    std::memcpy(text_ + size_, text.data(), n);
    size_ += n;
  }
  void add(int number) {
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    add(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  // The full path of a file name as the program opened it: relative names
  // are taken from the current working directory.
  void add_full_path(std::string_view name) {
    char cwd[PATH_MAX];
    if ((name.empty() || name.front() != '/') && ::getcwd(cwd, sizeof cwd) != nullptr) {
      const std::string_view folder(cwd);
      add(folder);
      if (folder.empty() || folder.back() != '/') add("/");
    }
    add(name);
  }
  void write_to_standard_error() {
    text_[size_++] = '\n';
    const char* data = text_;
    std::size_t left = size_;
    while (left > 0) {
      ssize_t n = ::write(STDERR_FILENO, data, left);
      if (n <= 0) break;  // nowhere left to report to; the exit status still tells
      data += n;
      left -= static_cast<std::size_t>(n);
    }
  }

 private:
  char text_[2 * PATH_MAX + 256];
  std::size_t size_ = 0;
};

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
  DiagnosticLine line;
  line.add(program);
  line.add(": severe (");
  line.add(failure_number);
  line.add("): ");
  line.add(describe_failure(failure_number));
  line.add(", unit ");
  line.add(unit);
  line.add(", file ");
  line.add_full_path(file_name);
  line.write_to_standard_error();
  return failure_number;
}

int report_fatal(const char* program, const IoFailure& failure) {
  return report_fatal(program, failure.number(), failure.unit(), failure.file_name());
}

int report_out_of_memory(const char* program) {
  const RecordFile::Connection file = RecordFile::last_opened();
  return report_fatal(program, failure::OUT_OF_MEMORY, file.unit, file.name);
}

}  // namespace structural::records
