#pragma once
// What every fuzz target shares: the bytes of one input file held in memory
// and opened by name like any file, and the check that ends a run with the
// failing input when a promise of the record layer is broken.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "records/io_failure.hpp"
#include "records/record_file.hpp"

namespace fuzz_support {

// A broken promise: says which, and aborts, so that libFuzzer keeps the input
// (and a replay of the corpus fails).
[[noreturn]] inline void broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz_support::broken(#condition, __FILE__, __LINE__))

// One in-memory file whose bytes are replaced for every input. The record
// layer opens it through its /proc/self/fd name, as it opens BeamIn.txt, so
// that every input goes through open, read and close with no disk.
class InputFile {
 public:
  InputFile() {
    fd_ = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd_ < 0) broken("memfd_create", __FILE__, __LINE__);
    name_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~InputFile() { ::close(fd_); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  void set(std::string_view bytes) {
    if (::ftruncate(fd_, 0) != 0) broken("ftruncate", __FILE__, __LINE__);
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n <= 0) broken("pwrite", __FILE__, __LINE__);
      done += static_cast<std::size_t>(n);
    }
  }

  // Opens a new connection at the start of the bytes, on the unit the
  // programs open their files on.
  void open(structural::records::RecordFile& file) const {
    file.open(UNIT, name_, structural::records::RecordFile::Direction::Read, false);
  }

  const std::string& name() const { return name_; }
  static constexpr int UNIT = structural::records::NAMED_FILE_UNIT;

 private:
  int fd_ = -1;
  std::string name_;
};

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The one input file of a fuzz process.
inline InputFile& input_file() {
  static InputFile file;
  return file;
}

// Makes the bytes the input file and opens file on them.
inline void open_input(const std::uint8_t* data, std::size_t size, structural::records::RecordFile& file) {
  input_file().set(as_text(data, size));
  input_file().open(file);
}

// Runs read, which reads from the input file and asks for no status, and
// returns the number of the fatal failure that ended it (0 for none); the
// failure must name the unit and the file the input was opened as.
template <class Read>
int fatal_failure_of(Read&& read) {
  try {
    read();
    return 0;
  } catch (const structural::records::IoFailure& failure) {
    FUZZ_CHECK(failure.unit() == InputFile::UNIT);
    FUZZ_CHECK(failure.file_name() == input_file().name());
    return failure.number();
  }
}

}  // namespace fuzz_support
