#pragma once
// One open text file (or the standard output) and its records. This is the
// only code of the layer that calls the operating system for files.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace records {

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

  // Reads count records and drops them: the same as count calls of
  // get_record, with the same failures.
  void skip_records(int count);

  // Ends one output record with the given text: CR LF after it in a file; on
  // the standard output the first character is carriage control.
  void put_record(std::string_view text);

  // Whole records at once, laid out as they stand in a result file: each
  // record's text (holding no line feed) followed by CR LF. The same as
  // put_record for each in turn.
  void put_records(std::string_view records);

  // The same for a record laid out in place: record_space(length) gives room
  // for length characters of the next record, valid until the next call on
  // this file; a later call for the same record gives more room and keeps
  // what was put in the earlier one. end_record(length) ends the record with
  // its first length characters (at most the room given).
  char* record_space(std::size_t length) {
    // The record, then its CR LF.
    if (end_ + length + 2 > write_room_) return make_room(length);
    return data_ + end_;
  }
  void end_record(std::size_t length) {
    char* text = data_ + end_;
    text[length] = '\r';
    text[length + 1] = '\n';
    if (carriage_control_) {
      write_console_record(length);
      return;
    }
    // A result file is kept whole and goes out in one write at its close.
    end_ += length + 2;
  }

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
  // Bytes of the buffer kept inside the object: every result file of this
  // system and its input files fit, so a run allocates nothing for them (a
  // longer input is read in pieces; only a longer record or result file
  // moves to the heap). Small, since the objects live on the stack and each
  // page of it a run touches is a page fault.
  static constexpr std::size_t INLINE_CAPACITY = 4096;

  bool fill_input();
  void flush_output();
  bool cut_at(std::size_t length) const;
  void note_opened() const;
  char* make_room(std::size_t length);
  void write_console_record(std::size_t length);
  void grow(std::size_t capacity);
  void reset_buffer();
  void update_write_room() { write_room_ = fd_ >= 0 && direction_ == Direction::Write ? capacity_ : 0; }

  int fd_ = -1;
  int unit_ = 0;
  Direction direction_ = Direction::Read;
  bool carriage_control_ = false;
  bool at_end_ = false;      // the file has no more bytes to read
  bool ended_by_eof_record_ = false;  // a control-Z record was read
  std::string name_;
  // Input bytes not yet consumed, or the output records written so far: in
  // inline_ until they outgrow it, then in heap_.
  char* data_ = inline_;
  std::size_t capacity_ = INLINE_CAPACITY;
  std::unique_ptr<char[]> heap_;
  std::size_t begin_ = 0;     // input: start of the unread bytes
  std::size_t end_ = 0;       // input: end of the bytes read; output: end of the records
  std::size_t scanned_ = 0;   // input: bytes from begin_ known to hold no line feed
  // The buffer's capacity while open for writing, else 0: the one test a
  // record laid out in place needs.
  std::size_t write_room_ = 0;
  char inline_[INLINE_CAPACITY];
};

}  // namespace records
