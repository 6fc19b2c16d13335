#pragma once
// One open text file (or the standard output) and its records. This is the
// only code of the layer that calls the operating system for files.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace records {

class RecordFile {
 public:
  enum class Direction { Read, Write };
  // Unit number of the standard output connection.
  static constexpr int STANDARD_OUTPUT_UNIT = -1;

  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  // Closes an open file; pending records of a result file are still sent
  // out, but a failure can no longer be reported here.
  ~RecordFile();

  // Opens a file by name. A file opened for reading must exist (read access
  // is enough); a file opened for writing is created when missing and ends up
  // holding exactly the records written through it. Returns 0 or the status
  // value of the open failure when want_status is set; otherwise a failure
  // throws IoFailure.
  int open(int unit, std::string_view name, Direction direction, bool want_status);

  // Connects to the standard output, with carriage control on: the first
  // character of every record is consumed and not written.
  void open_standard_output();

  // Sends out everything written and releases the file. A write failure
  // throws IoFailure (38).
  void close();

  bool is_open() const { return fd_ >= 0; }
  int unit() const { return unit_; }
  const std::string& name() const { return name_; }

  // The next input record: the bytes up to the next line feed, without it and
  // without a carriage return directly before it. Valid until the next call.
  // Throws IoFailure(24) at end of file (also for a control-Z record) and
  // IoFailure(39) when the file cannot be read.
  std::string_view get_record();

  // Ends one output record with the given text: CR LF after it in a file; on
  // the standard output the first character is carriage control.
  void put_record(std::string_view text);

  // A fatal failure on this connection.
  [[noreturn]] void fail(int failure_number) const;

 private:
  bool fill_input();
  void flush_output();

  int fd_ = -1;
  int unit_ = 0;
  Direction direction_ = Direction::Read;
  bool carriage_control_ = false;
  bool at_end_ = false;      // the file has no more bytes to read
  bool ended_by_eof_record_ = false;  // a control-Z record was read
  std::string name_;
  std::vector<char> buffer_;  // input bytes not yet consumed, or output bytes
  std::size_t begin_ = 0;     // input: start of the unread bytes in buffer_
  std::size_t end_ = 0;       // input: end of the bytes read into buffer_
  std::size_t scanned_ = 0;   // input: bytes from begin_ known to hold no line feed
};

}  // namespace records
