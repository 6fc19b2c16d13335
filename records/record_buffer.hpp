#pragma once
// Output records in memory, each followed by its line end: what a result file
// holds until it is closed, or records laid out once to be appended to
// several files (RecordFile::put_records). This is the one place that ends
// an output record. A record file open for reading keeps its input bytes in
// its buffer's bytes instead.
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "records/byte_store.hpp"

namespace structural::records {

class RecordBuffer {
 public:
  // The line end of every output record: carriage return, line feed.
  static constexpr std::string_view LINE_END = "\r\n";

  RecordBuffer() = default;
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;

  // count records of exactly length characters each, laid out in place by
  // lay_out(k, text) for k from 0, which writes all the characters of record
  // k: the room for the records and their line ends is asked for, and their
  // ends noted, once for all of them.
  template <class LayOut>
  void lay_out_records(std::size_t count, std::size_t length, LayOut&& lay_out) {
    const std::size_t start = end_;
    char* const text = claim(count, length);
    note_record_ends(start, count, length);
    lay_out_each(text, count, length, lay_out);
  }
  template <class LayOut>
  void lay_out_record(std::size_t length, LayOut&& lay_out) {
    lay_out_records(1, length, [&](std::size_t, char* text) { lay_out(text); });
  }

  // A record whose length is known only once it is laid out: room for length
  // characters, valid until the next call; a later call for the same record
  // gives more room and keeps what was put in the earlier one. end_record
  // ends it with its first length characters, at most the room last given
  // (checked), and its line end.
  char* record_space(std::size_t length) {
    if (end_ + length + LINE_END.size() > bytes_.capacity()) grow_for(length + LINE_END.size());
    room_end_ = end_ + length + 1;
    return bytes_.data() + end_;
  }
  void end_record(std::size_t length) {
    const std::size_t start = end_;
    end_bytes(length);
    note_record_ends(start, 1, length);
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
  // buffer always touches come first, then the record ends, then the bytes
  // behind their store's pointer and capacity, so that a buffer holding a
  // few records touches one or two pages.
  static constexpr std::size_t INLINE_BYTES = 3072;
  static constexpr std::size_t INLINE_RECORDS = 96;
  using Bytes = ByteStore<INLINE_BYTES>;

  // Room for count records of length characters and their line ends: the
  // buffer's end is moved behind them and the start returned, the records
  // are left to lay_out_each. The end is stored before any character is, so
  // that it is not read again after a store of characters (which may alias
  // anything).
  char* claim(std::size_t count, std::size_t length) {
    const std::size_t start = end_;
    const std::size_t size = count * (length + LINE_END.size());
    if (start + size > bytes_.capacity()) grow_for(size);
    end_ = start + size;
    return bytes_.data() + start;
  }
  // Lays out the records claimed at text, each followed by its line end: the
  // one place that ends an output record.
  template <class LayOut>
  static void lay_out_each(char* text, std::size_t count, std::size_t length, LayOut&& lay_out) {
    for (std::size_t k = 0; k < count; ++k, text += length + LINE_END.size()) {
      lay_out(k, text);
      std::memcpy(text + length, LINE_END.data(), LINE_END.size());
    }
  }
  // end_record without the record end.
  void end_bytes(std::size_t length) {
    if (end_ + length >= room_end_) throw std::logic_error("RecordBuffer: record longer than the room given");
    room_end_ = 0;
    lay_out_each(claim(1, length), 1, length, KEPT);
  }
  // The layout of a record whose characters are in place already.
  static constexpr auto KEPT = [](std::size_t, char*) {};
  // append without the record ends.
  void append_bytes(const RecordBuffer& records);
  // Room for size more bytes.
  void grow_for(std::size_t size);
  // The ends of count records of length characters from start on.
  void note_record_ends(std::size_t start, std::size_t count, std::size_t length) {
    if (count_ + count > ends_capacity_) grow_ends(count_ + count);
    std::size_t* const ends = ends_ + count_;
    count_ += count;
    for (std::size_t k = 0; k < count; ++k) {
      start += length + LINE_END.size();
      ends[k] = start;
    }
  }
  void grow_ends(std::size_t needed);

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

}  // namespace structural::records
