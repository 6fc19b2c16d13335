#pragma once
// Output records in memory, each followed by its line end: what a result file
// holds until it is closed, or records laid out once to be appended to
// several files (RecordFile::put_records). This is the one place that ends
// an output record.
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "records/byte_store.hpp"

namespace records {

class RecordBuffer {
 public:
  // The line end of every output record: carriage return, line feed.
  static constexpr std::string_view LINE_END = "\r\n";

  RecordBuffer() = default;
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;

  // Room for length characters of the next record, valid until the next
  // call; a later call for the same record gives more room and keeps what was
  // put in the earlier one.
  char* record_space(std::size_t length) {
    room_ = length + 1;
    if (end_ + length + LINE_END.size() > bytes_.capacity()) grow_for(length);
    return bytes_.data() + end_;
  }

  // Ends the next record with its first length characters, at most the room
  // last given (checked), and its line end.
  void end_record(std::size_t length) {
    if (length >= room_) throw std::logic_error("RecordBuffer: record longer than the room given");
    char* text = bytes_.data() + end_;
    std::memcpy(text + length, LINE_END.data(), LINE_END.size());
    end_ += length + LINE_END.size();
    room_ = 0;
    if (keep_ends_) note_record_end();
  }

  void put_record(std::string_view text);
  // The records of another buffer after these.
  void append(const RecordBuffer& records);

  // Every record with its line end, as a result file holds them.
  std::string_view bytes() const { return {bytes_.data(), end_}; }
  // The number of records, and the text of record i (from 0) without its
  // line end.
  std::size_t size() const { return count_; }
  std::string_view record(std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : ends_[i - 1];
    return {bytes_.data() + start, ends_[i] - LINE_END.size() - start};
  }

  void clear() {
    end_ = 0;
    count_ = 0;
  }

 private:
  // A result file's own buffer, which only ever sends its bytes out whole,
  // keeps no record ends.
  friend class RecordFile;
  struct BytesOnly {};
  explicit RecordBuffer(BytesOnly) : keep_ends_(false) {}

  // Bytes and record ends inside the object: every result file of this
  // system fits. Small, since the buffers live on the stack and each page of
  // it a run touches is a page fault; for the same reason the members a
  // buffer always touches come first, then the record ends, then the bytes,
  // so that a buffer holding a few records touches one or two pages.
  static constexpr std::size_t INLINE_BYTES = 4096;
  static constexpr std::size_t INLINE_RECORDS = 128;
  using Bytes = ByteStore<INLINE_BYTES>;

  void grow_for(std::size_t length);
  void note_record_end() {
    if (count_ == ends_capacity_) grow_ends();
    ends_[count_++] = end_;
  }
  void grow_ends();

  bool keep_ends_ = true;
  std::size_t end_ = 0;   // end of the last record's line end
  std::size_t room_ = 0;  // characters given for the record being laid out, plus one; 0 for none
  // Where each record ends (after its line end), so that the records are
  // found again without looking into their text.
  std::size_t count_ = 0;
  std::size_t* ends_ = inline_ends_;
  std::size_t ends_capacity_ = INLINE_RECORDS;
  std::unique_ptr<std::size_t[]> heap_ends_;
  std::size_t inline_ends_[INLINE_RECORDS];
  Bytes bytes_;
};

}  // namespace records
