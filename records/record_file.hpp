#pragma once
// One open text file (or the standard output) and its records. This is the
// only code of the layer that calls the operating system for files.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "records/byte_store.hpp"
#include "records/io_failure.hpp"
#include "records/record_buffer.hpp"

namespace structural::records {

// The unit number both programs connect every file they open by name to.
inline constexpr int NAMED_FILE_UNIT = 10;

// An input record as read.
struct InputRecord {
  std::string_view text;  // without the line end; valid until the next read
  // The record's line end (its carriage return or line feed) stands in
  // memory right after the text, so that a walk over the text can stop at it
  // without a test for the end: true for every record but the last line of
  // a file that has no line end.
  bool line_end_follows = false;
};

class RecordFile {
 public:
  enum class Direction { Read, Write };
  // Unit number of the standard output connection.
  static constexpr int STANDARD_OUTPUT_UNIT = -1;
  // Longest input record kept in memory; a longer one is a read failure.
  static constexpr std::size_t MAX_RECORD_LENGTH = std::size_t(64) << 20;

  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  // Closes an open file; pending records of a result file are still sent
  // out, but a failure can no longer be reported here (the file is left as
  // close leaves it after that failure).
  ~RecordFile() {
    if (fd_ >= 0) release();
  }

  // Opens a file by name. A file opened for reading must exist (read access
  // is enough); a file opened for writing is created when missing and ends up
  // holding exactly the records written through it. A FIFO opens when a
  // process is at its other end, and otherwise fails at once with
  // NO_SUCH_DEVICE (42), as a device that is not there. Returns 0 or the
  // status value of the open failure when want_status is set; otherwise a
  // failure throws IoFailure.
  int open(int unit, std::string_view name, Direction direction, bool want_status);

  // Connects to the standard output, with carriage control on: the first
  // character of every record is consumed and not written.
  void open_standard_output();

  // Sends out everything written and releases the file. A write failure
  // throws IoFailure (38): the cut, the write or the close of a result file
  // failed (see flush_output for what the file then holds).
  void close();

  bool is_open() const { return fd_ >= 0; }
  int unit() const { return unit_; }
  const std::string& name() const { return name_; }

  // The next input record: the bytes up to the next line feed, without it and
  // without a carriage return directly before it; or why there is none: 24
  // at end of file (also for a control-Z record), 39 when the file cannot be
  // read. A whole line already in
  // the buffer is taken here; everything else (reading more, the last line,
  // the end) in read_record_further.
  Outcome<InputRecord> read_record() {
    if (reading_) {
      const char* const data = input_().data();
      if (const void* lf = std::memchr(data + scanned_, LINE_FEED, end_ - scanned_)) {
        const std::size_t start = begin_;
        const std::size_t line_end = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
        std::size_t stop = line_end;
        begin_ = scanned_ = line_end + 1;
        if (stop > start && data[stop - 1] == CARRIAGE_RETURN) --stop;
        if (stop - start != 1 || data[start] != END_OF_FILE_MARK) return {{{data + start, stop - start}, true}, 0};
        return end_by_eof_record();
      }
    }
    return read_record_further();
  }

  // The same for a caller that asked for no status: a failure throws
  // IoFailure (24, 39).
  std::string_view get_record();

  // Reads count records and drops them: the same as count calls of
  // get_record, with the same failures.
  void skip_records(int count);

  // Output records, laid out in place as in a RecordBuffer: lay_out_records
  // and lay_out_record for records whose length is known before they are
  // laid out, record_space and end_record for one whose length is known only
  // after. In a file the records go out at its close; on the standard output
  // each goes out when it is ended, its first character taken as carriage
  // control. Writing to a file not open for writing throws IoFailure (38),
  // also when no record is given. The file's buffer keeps no record ends,
  // its bytes alone.
  template <class LayOut>
  void lay_out_records(std::size_t count, std::size_t length, LayOut&& lay_out) {
    if (writing_) {
      RecordBuffer::lay_out_each(records_.claim(count, length), count, length, lay_out);
      return;
    }
    // The standard output: the records go out one by one.
    if (!carriage_control_) fail_not_writable();
    for (std::size_t k = 0; k < count; ++k) {
      RecordBuffer::lay_out_each(records_.claim(1, length), 1, length, [&](std::size_t, char* text) {
        lay_out(k, text);
      });
      write_console_records();
    }
  }
  template <class LayOut>
  void lay_out_record(std::size_t length, LayOut&& lay_out) {
    lay_out_records(1, length, [&](std::size_t, char* text) { lay_out(text); });
  }
  char* record_space(std::size_t length) {
    if (!writing_ && !carriage_control_) fail_not_writable();
    return records_.record_space(length);
  }
  void end_record(std::size_t length) {
    records_.end_bytes(length);
    if (carriage_control_) write_console_records();
  }
  void put_record(std::string_view text);

  // Records laid out once elsewhere, appended as they stand.
  void put_records(const RecordBuffer& records);

  // A fatal failure on this connection.
  [[noreturn]] void fail(int failure_number) const;

  // The unit and name of the connection opened last (by name or to the
  // standard output). A failure that no one operation reports, the run
  // running out of memory, is reported on it: at most one file is open at a
  // time, so it is the file the run was working on.
  struct Connection {
    int unit;
    std::string_view name;
  };
  static Connection last_opened();

 private:
  static constexpr char LINE_FEED = '\n';
  static constexpr char CARRIAGE_RETURN = '\r';
  static constexpr char END_OF_FILE_MARK = '\x1a';  // control-Z

  Outcome<InputRecord> read_record_further();
  Outcome<InputRecord> end_by_eof_record() {
    reading_ = false;
    return {{}, failure::END_OF_FILE};
  }
  int fill_input();
  bool is_fifo() const;
  int flush_output();
  int release();
  bool cut_at(std::size_t length) const;
  void note_opened() const;
  [[noreturn]] void fail_not_writable() const;
  void write_console_records();
  void reset_buffers();

  int fd_ = -1;
  int unit_ = 0;
  bool carriage_control_ = false;  // connected to the standard output, which is open for writing
  bool reading_ = false;  // open for reading, and no control-Z record read
  bool writing_ = false;  // a file opened by name for writing: the one test each of its records needs
  bool at_end_ = false;   // the file has no more bytes to read
  bool created_ = false;  // a result file that did not exist before this open made it
  std::string name_;
  // Reading: the bytes read and not yet consumed.
  std::size_t begin_ = 0;    // start of the unread bytes
  std::size_t end_ = 0;      // end of the bytes read
  std::size_t scanned_ = 0;  // bytes from begin_ known to hold no line feed
  // Writing: the records ended so far (on the standard output, the one being
  // sent out), as bytes only.
  RecordBuffer records_;

  // A file is read or written, never both, so the input bytes are kept in
  // the bytes of the records: every input file of this system fits inside
  // the object, and a run reading a file and then writing one touches the
  // same memory for both (a longer input is read in pieces; only a longer
  // record moves to the heap).
  RecordBuffer::Bytes& input_() { return records_.bytes_; }
  const RecordBuffer::Bytes& input_() const { return records_.bytes_; }
};

}  // namespace structural::records
