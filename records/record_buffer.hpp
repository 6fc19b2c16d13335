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

  // One record of exactly length characters, laid out in place by
  // lay_out(text), which writes all of them: the room for the record and its
  // line end is asked for once, and the line end and the record's end are set
  // before its characters are written.
  template <class LayOut>
  void lay_out_record(std::size_t length, LayOut&& lay_out) {
    char* const text = claim(length);
    note_record_end();
    lay_out(text);
  }

  // A record whose length is known only once it is laid out: room for length
  // characters, valid until the next call; a later call for the same record
  // gives more room and keeps what was put in the earlier one. end_record
  // ends it with its first length characters, at most the room last given
  // (checked), and its line end.
  char* record_space(std::size_t length) {
    if (end_ + length + LINE_END.size() > bytes_.capacity()) grow_for(length);
    room_end_ = end_ + length + 1;
    return bytes_.data() + end_;
  }
  void end_record(std::size_t length) {
    end_bytes(length);
    note_record_end();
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
  // A result file's own buffer only ever sends its bytes out whole: the file
  // lays out its records through the parts below, which keep no record ends.
  friend class RecordFile;

  // Bytes and record ends inside the object: every result file of this
  // system fits. Small, since the buffers live on the stack and each page of
  // it a run touches is a page fault; for the same reason the members a
  // buffer always touches come first, then the record ends, then the bytes,
  // so that a buffer holding a few records touches one or two pages.
  static constexpr std::size_t INLINE_BYTES = 4096;
  static constexpr std::size_t INLINE_RECORDS = 128;
  using Bytes = ByteStore<INLINE_BYTES>;

  // The next length characters and their line end: the line end is written
  // and the buffer's end moved behind it, the characters are left to the
  // caller. The one place that ends an output record. The end is stored
  // before the line end is written, so that it is not read again after a
  // store of characters (which may alias anything).
  char* claim(std::size_t length) {
    const std::size_t start = end_;
    if (start + length + LINE_END.size() > bytes_.capacity()) grow_for(length);
    char* const text = bytes_.data() + start;
    end_ = start + length + LINE_END.size();
    std::memcpy(text + length, LINE_END.data(), LINE_END.size());
    return text;
  }
  // end_record without the record end.
  void end_bytes(std::size_t length) {
    if (end_ + length >= room_end_) throw std::logic_error("RecordBuffer: record longer than the room given");
    room_end_ = 0;
    claim(length);
  }
  // append without the record ends.
  void append_bytes(const RecordBuffer& records);
  void grow_for(std::size_t length);
  void note_record_end() {
    if (count_ == ends_capacity_) grow_ends();
    ends_[count_++] = end_;
  }
  void grow_ends();

  std::size_t end_ = 0;  // end of the last record's line end
  // One past the end of the room last given by record_space; 0 for none.
  // Absolute, so that end_record stays inside the room whatever came between.
  std::size_t room_end_ = 0;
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
