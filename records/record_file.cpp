#include "records/record_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "records/io_failure.hpp"

namespace structural::records {
namespace {

// The opening statuses for the platform's open errors.
int open_failure_from_errno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return failure::FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return failure::ACCESS_DENIED;
    case ENXIO:
    case ENODEV:
      return failure::NO_SUCH_DEVICE;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case ELOOP:
      return failure::INVALID_NAME;
    default:
      return failure::OPEN_FAILED;
  }
}

// Files opened by name are opened without blocking, so that a FIFO with
// nobody at the other end fails at once instead of waiting for ever; on a
// regular file the flag changes nothing. Where a FIFO (or a device) with a
// partner would make a read or write wait, the descriptor is made blocking
// again and the call repeated: it then waits as a blocking open would have.
[[gnu::noinline, gnu::cold]] bool make_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ((flags & O_NONBLOCK) == 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0);
}

// Writes all bytes, retrying after interruptions and partial writes, and
// returns how many reached the file: fewer than size when a write failed
// (a full disk, a file size limit, a closed pipe). A descriptor this layer
// opened may be made blocking when the write would wait; the standard
// output is the caller's, and keeps its flags.
[[gnu::always_inline]] inline std::size_t write_all(int fd, const char* data, std::size_t size, bool own_descriptor) {
  std::size_t written = 0;
  while (written < size) {
    ssize_t n = ::write(fd, data + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (own_descriptor && errno == EAGAIN && make_blocking(fd)) continue;
      break;
    }
    if (n == 0) break;
    written += static_cast<std::size_t>(n);
  }
  return written;
}

// open(2) of a name without blocking, retried after interruptions: the
// descriptor, or -1 with errno set (ENXIO for a FIFO that no process reads,
// opened for writing).
int open_retrying(const char* name, int flags) {
  int fd;
  do {
    fd = ::open(name, flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The connection opened last, for failures that no operation reports. Its
// name is copied, since the failure is reported after the connection is
// gone; a name the system opened is shorter than PATH_MAX.
int last_unit = 0;
std::size_t last_name_length = 0;
char last_name[PATH_MAX];

}  // namespace

int RecordFile::open(int unit, std::string_view name, Direction direction, bool want_status) {
  unit_ = unit;
  name_.assign(name);
  carriage_control_ = false;
  at_end_ = false;
  created_ = false;
  reading_ = writing_ = false;
  reset_buffers();

  // A result file is not emptied at opening: at its close it is cut to the
  // length of its new records and they are written from its start. That
  // gives the same bytes without making the close wait for the file system
  // to write out the new data, as it does for a file emptied of old content.
  // A result file that exists (a driver's earlier run left it) is opened in
  // one call. A missing one is created by a call of its own, so that the run
  // knows it made the file and removes it again when its records cannot be
  // written; a name that appears in between, or a link to a missing file, is
  // opened as it is.
  int fd;
  if (direction == Direction::Read) {
    fd = open_retrying(name_.c_str(), O_RDONLY);
  } else {
    fd = open_retrying(name_.c_str(), O_WRONLY);
    if (fd < 0 && errno == ENOENT) {
      fd = open_retrying(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL);
      created_ = fd >= 0;
      if (fd < 0 && errno == EEXIST) fd = open_retrying(name_.c_str(), O_WRONLY | O_CREAT);
    }
  }
  if (fd < 0) {
    int number = open_failure_from_errno(errno);
    if (want_status) return status_of(number);
    fail(number);
  }
  fd_ = fd;
  reading_ = direction == Direction::Read;
  writing_ = direction == Direction::Write;
  // The first bytes of an input are read here, without waiting: a FIFO
  // that no process writes gives no bytes, as an empty file does, and is
  // told from one by its kind. It cannot be opened, like a FIFO with no
  // reader for writing. A read that fails is left to the first record's
  // read, which repeats it; a FIFO whose writer has not written yet makes
  // it wait for the bytes.
  if (reading_ && fill_input() == 0 && at_end_ && end_ == 0 && is_fifo()) {
    ::close(fd_);
    fd_ = -1;
    reading_ = false;
    at_end_ = false;
    if (want_status) return status_of(failure::NO_SUCH_DEVICE);
    fail(failure::NO_SUCH_DEVICE);
  }
  note_opened();
  return 0;
}

bool RecordFile::is_fifo() const {
  struct stat st;
  return ::fstat(fd_, &st) == 0 && S_ISFIFO(st.st_mode);
}

void RecordFile::open_standard_output() {
  unit_ = STANDARD_OUTPUT_UNIT;
  name_ = "/dev/stdout";
  carriage_control_ = true;
  writing_ = false;  // the standard output's records go out one by one
  reset_buffers();
  fd_ = STDOUT_FILENO;
  note_opened();
}

void RecordFile::note_opened() const {
  last_unit = unit_;
  last_name_length = std::min(name_.size(), sizeof last_name);
  std::memcpy(last_name, name_.data(), last_name_length);
}

RecordFile::Connection RecordFile::last_opened() { return {last_unit, {last_name, last_name_length}}; }

void RecordFile::close() {
  if (fd_ < 0) return;
  if (const int failure = release()) fail(failure);
}

int RecordFile::release() {
  int failure = writing_ ? flush_output() : 0;
  // A file system that writes behind (a network or FUSE one) reports a
  // failed write only here. Which of the new bytes reached the file is then
  // not known, nor whether old ones stand between them: the file is removed.
  // The close of an input or of the standard output tells nothing of a
  // result.
  if (!carriage_control_ && ::close(fd_) != 0 && writing_ && failure == 0) {
    ::unlink(name_.c_str());
    failure = failure::WRITE_ERROR;
  }
  fd_ = -1;
  reading_ = writing_ = created_ = false;
  carriage_control_ = false;
  reset_buffers();
  return failure;
}

void RecordFile::reset_buffers() {
  records_.clear();
  input_().reset();
  begin_ = end_ = scanned_ = 0;
}

void RecordFile::fail(int failure_number) const {
  throw IoFailure(failure_number, unit_, name_);
}

void RecordFile::fail_not_writable() const { fail(failure::WRITE_ERROR); }

int RecordFile::flush_output() {
  // The file is first cut (or lengthened) to the length of its new records,
  // then they go out in one write from its start. So no step that fails
  // leaves a byte of an older file behind a new one: when the cut fails the
  // file is untouched; when the write fails the file is cut behind the new
  // bytes that reached it, or removed when it cannot be cut either. A file
  // this run created is removed when either fails, so that a failed run
  // leaves no result file where there was none. And a run killed after the
  // write leaves the new records complete.
  const std::string_view bytes = records_.bytes();
  records_.clear();
  if (!cut_at(bytes.size())) {
    if (created_) ::unlink(name_.c_str());
    return failure::WRITE_ERROR;
  }
  const std::size_t written = write_all(fd_, bytes.data(), bytes.size(), true);
  if (written == bytes.size()) return 0;
  if (created_ || !cut_at(written)) ::unlink(name_.c_str());
  return failure::WRITE_ERROR;
}

bool RecordFile::cut_at(std::size_t length) const {
  for (;;) {
    if (::ftruncate(fd_, static_cast<off_t>(length)) == 0) return true;
    if (errno == EINTR) continue;
    // EINVAL: a device or pipe, which has no length to cut.
    return errno == EINVAL;
  }
}

int RecordFile::fill_input() {
  // Keep the unread bytes, moved to the front, and read more behind them.
  char* data = input_().data();
  if (begin_ > 0) {
    std::memmove(data, data + begin_, end_ - begin_);
    end_ -= begin_;
    scanned_ -= begin_;
    begin_ = 0;
  }
  if (end_ == input_().capacity()) {
    // A record longer than any real input (an endless device, a file of
    // gigabytes with no line end) is a read failure, not a run that eats
    // all memory.
    if (input_().capacity() >= MAX_RECORD_LENGTH) return failure::READ_ERROR;
    input_().grow(std::min(2 * input_().capacity(), MAX_RECORD_LENGTH));
    data = input_().data();
  }
  for (;;) {
    ssize_t n = ::read(fd_, data + end_, input_().capacity() - end_);
    if (n < 0) {
      if (errno == EINTR || (errno == EAGAIN && make_blocking(fd_))) continue;
      return failure::READ_ERROR;
    }
    if (n == 0) at_end_ = true;
    end_ += static_cast<std::size_t>(n);
    return 0;
  }
}

Outcome<InputRecord> RecordFile::read_record_further() {
  if (!reading_) return {{}, failure::END_OF_FILE};
  std::size_t line_end;
  for (;;) {
    const void* lf = std::memchr(input_().data() + scanned_, LINE_FEED, end_ - scanned_);
    if (lf != nullptr) {
      line_end = static_cast<std::size_t>(static_cast<const char*>(lf) - input_().data());
      break;
    }
    scanned_ = end_;
    if (!at_end_) {
      if (int failure = fill_input()) return {{}, failure};
    }
    if (at_end_) {
      if (begin_ == end_) return {{}, failure::END_OF_FILE};
      line_end = end_;  // a last line without a line end is still a record
      break;
    }
  }
  const char* data = input_().data();
  std::size_t start = begin_;
  std::size_t stop = line_end;
  begin_ = scanned_ = line_end < end_ ? line_end + 1 : end_;
  if (stop > start && data[stop - 1] == CARRIAGE_RETURN && line_end < end_) --stop;
  std::string_view record(data + start, stop - start);
  if (record.size() == 1 && record[0] == END_OF_FILE_MARK) return end_by_eof_record();
  return {{record, line_end < end_}, 0};
}

std::string_view RecordFile::get_record() {
  const Outcome<InputRecord> r = read_record();
  if (r.failure != 0) fail(r.failure);
  return r.value.text;
}

void RecordFile::skip_records(int count) {
  for (; count > 0; --count) {
    // A whole line in the buffer that is not a control-Z record is passed
    // over here; every other record (one still to be read in, the last line
    // of the file, a control-Z record) and every failure is left to
    // get_record. An empty line, common between the parts of an input
    // file, needs no search.
    const char* data = input_().data();
    const void* lf = nullptr;
    if (reading_ && scanned_ != end_) {
      lf = data[scanned_] == LINE_FEED ? data + scanned_ : std::memchr(data + scanned_, LINE_FEED, end_ - scanned_);
    }
    if (lf == nullptr || data[begin_] == END_OF_FILE_MARK) {
      get_record();
      continue;
    }
    begin_ = scanned_ = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
  }
}

void RecordFile::put_record(std::string_view text) {
  lay_out_record(text.size(), [&](char* at) {
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
  });
}

void RecordFile::put_records(const RecordBuffer& records) {
  if (writing_) {
    records_.append_bytes(records);  // a result file takes them as they stand
    return;
  }
  if (!carriage_control_) fail_not_writable();
  for (std::size_t i = 0; i < records.size(); ++i) put_record(records.record(i));
}

void RecordFile::write_console_records() {
  // On the standard output each record goes out at once. The first character
  // is carriage control; a blank (and every other character this system
  // writes there) starts the record on a new line.
  const std::string_view bytes = records_.bytes();
  std::size_t skip = bytes.size() > RecordBuffer::LINE_END.size() ? 1 : 0;
  records_.clear();
  const std::size_t size = bytes.size() - skip;
  if (write_all(fd_, bytes.data() + skip, size, false) != size) fail(failure::WRITE_ERROR);
}

}  // namespace structural::records
