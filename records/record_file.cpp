#include "records/record_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "records/io_failure.hpp"

namespace records {
namespace {

constexpr std::size_t INPUT_CHUNK = 8192;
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

// Writes all bytes, retrying after interruptions and partial writes.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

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
  buffer_.clear();
  begin_ = end_ = scanned_ = 0;

  // A result file is not cut at opening: the records are written from its
  // start and the file is cut behind the last one when it is closed, which
  // gives the same bytes without making the close wait for writeback of the
  // truncated old content.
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
  if (direction == Direction::Read) buffer_.resize(INPUT_CHUNK);
  return 0;
}

void RecordFile::open_standard_output() {
  unit_ = STANDARD_OUTPUT_UNIT;
  name_ = "/dev/stdout";
  direction_ = Direction::Write;
  carriage_control_ = true;
  buffer_.clear();
  fd_ = STDOUT_FILENO;
}

void RecordFile::close() {
  if (fd_ < 0) return;
  int fd = fd_;
  if (direction_ == Direction::Write && !carriage_control_) {
    try {
      flush_output();
    } catch (const IoFailure&) {
      ::close(fd);
      fd_ = -1;
      throw;
    }
  }
  fd_ = -1;
  if (!carriage_control_) ::close(fd);
  buffer_.clear();
  buffer_.shrink_to_fit();
}

void RecordFile::fail(int failure_number) const {
  throw IoFailure(failure_number, unit_, name_);
}

void RecordFile::flush_output() {
  // Everything goes out in one write from the start of the file, then the
  // file is cut behind it so that nothing of an older, longer file remains.
  bool ok = write_all(fd_, buffer_.data(), buffer_.size());
  off_t written = static_cast<off_t>(buffer_.size());
  if (!ok) {
    // Keep the records that did reach the file, and nothing older.
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at >= 0 && ::ftruncate(fd_, at) != 0) {
      // not a regular file: nothing to cut
    }
    buffer_.clear();
    fail(failure::WRITE_ERROR);
  }
  buffer_.clear();
  if (::ftruncate(fd_, written) != 0 && errno != EINVAL) {
    // EINVAL: a device or pipe, which has no length to cut.
    fail(failure::WRITE_ERROR);
  }
}

bool RecordFile::fill_input() {
  // Keep the unread bytes, moved to the front, and read more behind them.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    scanned_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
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
    const char* from = buffer_.data() + scanned_;
    const void* lf = std::memchr(from, LINE_FEED, end_ - scanned_);
    if (lf != nullptr) {
      line_end = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data());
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
  if (stop > start && buffer_[stop - 1] == CARRIAGE_RETURN && line_end < end_) --stop;
  std::string_view record(buffer_.data() + start, stop - start);
  if (record.size() == 1 && record[0] == END_OF_FILE_MARK) {
    ended_by_eof_record_ = true;
    fail(failure::END_OF_FILE);
  }
  return record;
}

void RecordFile::put_record(std::string_view text) {
  if (fd_ < 0 || direction_ != Direction::Write) fail(failure::WRITE_ERROR);
  if (carriage_control_) {
    // The first character is carriage control; a blank (and every other
    // character this system writes there) starts the record on a new line.
    if (!text.empty()) text.remove_prefix(1);
    buffer_.assign(text.begin(), text.end());
    buffer_.push_back(CARRIAGE_RETURN);
    buffer_.push_back(LINE_FEED);
    bool ok = write_all(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    if (!ok) fail(failure::WRITE_ERROR);
    return;
  }
  buffer_.insert(buffer_.end(), text.begin(), text.end());
  buffer_.push_back(CARRIAGE_RETURN);
  buffer_.push_back(LINE_FEED);
}

}  // namespace records
