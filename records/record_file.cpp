#include "records/record_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "records/io_failure.hpp"

namespace records {
namespace {

constexpr char LINE_FEED = '\n';
constexpr char CARRIAGE_RETURN = '\r';
constexpr char END_OF_FILE_MARK = '\x1a';  // control-Z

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

// Writes all bytes, retrying after interruptions and partial writes, and
// returns how many reached the file: fewer than size when a write failed
// (a full disk, a file size limit, a closed pipe).
std::size_t write_all(int fd, const char* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    ssize_t n = ::write(fd, data + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    written += static_cast<std::size_t>(n);
  }
  return written;
}

// The connection opened last, for failures that no operation reports. Its
// name is copied, since the failure is reported after the connection is
// gone; a name the system opened is shorter than PATH_MAX.
int last_unit = 0;
std::size_t last_name_length = 0;
char last_name[PATH_MAX];

}  // namespace

RecordFile::~RecordFile() {
  if (fd_ < 0) return;
  if (direction_ == Direction::Write && !carriage_control_) {
    // Nobody can be told of a failure any more; keep what can be kept.
    try {
      flush_output();
    } catch (const IoFailure&) {
    }
  }
  if (!carriage_control_) ::close(fd_);
}

int RecordFile::open(int unit, std::string_view name, Direction direction, bool want_status) {
  unit_ = unit;
  name_.assign(name);
  direction_ = direction;
  carriage_control_ = false;
  at_end_ = false;
  ended_by_eof_record_ = false;
  reset_buffer();

  // A result file is not emptied at opening: at its close it is cut to the
  // length of its new records and they are written from its start. That
  // gives the same bytes without making the close wait for the file system
  // to write out the new data, as it does for a file emptied of old content.
  int flags = direction == Direction::Read ? O_RDONLY : (O_WRONLY | O_CREAT);
  int fd;
  do {
    fd = ::open(name_.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int number = open_failure_from_errno(errno);
    if (want_status) return status_of(number);
    fail(number);
  }
  fd_ = fd;
  update_write_room();
  note_opened();
  return 0;
}

void RecordFile::open_standard_output() {
  unit_ = STANDARD_OUTPUT_UNIT;
  name_ = "/dev/stdout";
  direction_ = Direction::Write;
  carriage_control_ = true;
  reset_buffer();
  fd_ = STDOUT_FILENO;
  update_write_room();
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
  int fd = fd_;
  if (direction_ == Direction::Write && !carriage_control_) {
    try {
      flush_output();
    } catch (const IoFailure&) {
      ::close(fd);
      fd_ = -1;
      update_write_room();
      throw;
    }
  }
  fd_ = -1;
  if (!carriage_control_) ::close(fd);
  reset_buffer();
}

void RecordFile::reset_buffer() {
  heap_.reset();
  data_ = inline_;
  capacity_ = INLINE_CAPACITY;
  begin_ = end_ = scanned_ = 0;
  update_write_room();
}

void RecordFile::grow(std::size_t capacity) {
  if (capacity > MAX_RECORD_LENGTH) capacity = MAX_RECORD_LENGTH;
  // The bytes read or written, and the record being laid out: the whole
  // buffer, since a record laid out in place may fill any of it.
  std::unique_ptr<char[]> bigger(new char[capacity]);
  std::memcpy(bigger.get(), data_, capacity_);
  heap_ = std::move(bigger);
  data_ = heap_.get();
  capacity_ = capacity;
  update_write_room();
}

void RecordFile::fail(int failure_number) const {
  throw IoFailure(failure_number, unit_, name_);
}

void RecordFile::flush_output() {
  // The file is first cut (or lengthened) to the length of its new records,
  // then they go out in one write from its start. So no step that fails
  // leaves a byte of an older file behind a new one: when the cut fails the
  // file is untouched; when the write fails the file is cut behind the new
  // bytes that reached it, or removed when it cannot be cut either. And a
  // run killed after the write leaves the new records complete.
  const std::size_t size = end_;
  end_ = 0;
  if (!cut_at(size)) fail(failure::WRITE_ERROR);
  const std::size_t written = write_all(fd_, data_, size);
  if (written == size) return;
  if (!cut_at(written)) ::unlink(name_.c_str());
  fail(failure::WRITE_ERROR);
}

bool RecordFile::cut_at(std::size_t length) const {
  for (;;) {
    if (::ftruncate(fd_, static_cast<off_t>(length)) == 0) return true;
    if (errno == EINTR) continue;
    // EINVAL: a device or pipe, which has no length to cut.
    return errno == EINVAL;
  }
}

bool RecordFile::fill_input() {
  // Keep the unread bytes, moved to the front, and read more behind them.
  if (begin_ > 0) {
    std::memmove(data_, data_ + begin_, end_ - begin_);
    end_ -= begin_;
    scanned_ -= begin_;
    begin_ = 0;
  }
  if (end_ == capacity_) {
    // A record longer than any real input (an endless device, a file of
    // gigabytes with no line end) is a read failure, not a run that eats
    // all memory.
    if (capacity_ >= MAX_RECORD_LENGTH) fail(failure::READ_ERROR);
    grow(capacity_ * 2);
  }
  for (;;) {
    ssize_t n = ::read(fd_, data_ + end_, capacity_ - end_);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(failure::READ_ERROR);
    }
    if (n == 0) {
      at_end_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(n);
    return true;
  }
}

std::string_view RecordFile::get_record() {
  if (fd_ < 0 || direction_ != Direction::Read || ended_by_eof_record_) fail(failure::END_OF_FILE);
  std::size_t line_end;
  for (;;) {
    const char* from = data_ + scanned_;
    const void* lf = std::memchr(from, LINE_FEED, end_ - scanned_);
    if (lf != nullptr) {
      line_end = static_cast<std::size_t>(static_cast<const char*>(lf) - data_);
      break;
    }
    scanned_ = end_;
    if (at_end_ || !fill_input()) {
      if (begin_ == end_) fail(failure::END_OF_FILE);
      line_end = end_;  // a last line without a line end is still a record
      break;
    }
  }
  std::size_t start = begin_;
  std::size_t stop = line_end;
  begin_ = scanned_ = line_end < end_ ? line_end + 1 : end_;
  if (stop > start && data_[stop - 1] == CARRIAGE_RETURN && line_end < end_) --stop;
  std::string_view record(data_ + start, stop - start);
  if (record.size() == 1 && record[0] == END_OF_FILE_MARK) {
    ended_by_eof_record_ = true;
    fail(failure::END_OF_FILE);
  }
  return record;
}

void RecordFile::skip_records(int count) {
  const bool readable = fd_ >= 0 && direction_ == Direction::Read && !ended_by_eof_record_;
  for (; count > 0; --count) {
    // A whole line in the buffer that is not a control-Z record is passed
    // over here; every other record (one still to be read in, the last line
    // of the file, a control-Z record) and every failure is left to
    // get_record.
    const void* lf = readable ? std::memchr(data_ + scanned_, LINE_FEED, end_ - scanned_) : nullptr;
    if (lf == nullptr || data_[begin_] == END_OF_FILE_MARK) {
      get_record();
      continue;
    }
    begin_ = scanned_ = static_cast<std::size_t>(static_cast<const char*>(lf) - data_) + 1;
  }
}

void RecordFile::put_record(std::string_view text) {
  char* at = record_space(text.size());
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  end_record(text.size());
}

void RecordFile::put_records(std::string_view records) {
  if (carriage_control_) {
    // Each record goes out on its own, its first character as carriage control.
    while (!records.empty()) {
      std::size_t end = records.find('\n');
      std::size_t length = end == std::string_view::npos ? records.size() : end;
      if (length > 0 && records[length - 1] == '\r') --length;
      put_record(records.substr(0, length));
      records.remove_prefix(end == std::string_view::npos ? records.size() : end + 1);
    }
    return;
  }
  if (records.empty()) return;
  // A result file takes them as they stand (the room asked for covers them
  // and two bytes more).
  char* out = record_space(records.size());
  std::memcpy(out, records.data(), records.size());
  end_ += records.size();
}

char* RecordFile::make_room(std::size_t length) {
  if (fd_ < 0 || direction_ != Direction::Write) fail(failure::WRITE_ERROR);
  std::size_t need = end_ + length + 2;
  if (need > capacity_) grow(std::max(need, 2 * capacity_));
  return data_ + end_;
}

void RecordFile::write_console_record(std::size_t length) {
  // On the standard output each record goes out at once. The first character
  // is carriage control; a blank (and every other character this system
  // writes there) starts the record on a new line.
  std::size_t skip = length > 0 ? 1 : 0;
  const std::size_t size = length + 2 - skip;
  if (write_all(fd_, data_ + skip, size) != size) fail(failure::WRITE_ERROR);
}

}  // namespace records
