#pragma once
// The diagnostic line of a fatal failure, laid out for the one place that
// reports it (fatal.cpp) and for its text alone (fatal_line.cpp).
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "records/io_failure.hpp"

namespace structural::records::fatal_detail {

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
inline DiagnosticLine describe(const char* program, int failure_number, int unit) {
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

}  // namespace structural::records::fatal_detail
