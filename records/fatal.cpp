#include "records/fatal.hpp"

#include <unistd.h>

#include <charconv>
#include <climits>

namespace records {

std::string full_path(const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  std::string path;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) != nullptr) {
    path = cwd;
    if (path.empty() || path.back() != '/') path += '/';
  }
  return path + name;
}

std::string diagnostic_line(const char* program, const IoFailure& failure) {
  char number[16];
  char unit[16];
  auto number_end = std::to_chars(number, number + sizeof number, failure.number()).ptr;
  auto unit_end = std::to_chars(unit, unit + sizeof unit, failure.unit()).ptr;
  std::string line = program;
  line += ": severe (";
  line.append(number, number_end);
  line += "): ";
  line += describe_failure(failure.number());
  line += ", unit ";
  line.append(unit, unit_end);
  line += ", file ";
  line += full_path(failure.file_name());
  return line;
}

int report_fatal(const char* program, const IoFailure& failure) {
  std::string line = diagnostic_line(program, failure);
  line += '\n';
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, data, left);
    if (n <= 0) break;  // nowhere left to report to; the exit status still tells
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return failure.number();
}

}  // namespace records
