/*
 * Takes the buffer's growth and its bulk appends, with record ends held as absolute offsets into
 * the bytes.
 */
#include "records/record_buffer.hpp"

#include <algorithm>
#include <cstring>

namespace structural::records {

// Runs before end_ is advanced, since the need is counted from it.
void RecordBuffer::grow_for(std::size_t size) {
  bytes_.grow(std::max(end_ + size, 2 * bytes_.capacity()));
}

void RecordBuffer::grow_ends(std::size_t needed) {
  // Doubling keeps regrowth rare: needing 97 ends with room for 96 gives 192.
  const std::size_t capacity = std::max(needed, 2 * ends_capacity_);
  std::unique_ptr<std::size_t[]> bigger(new std::size_t[capacity]);
  std::copy(ends_, ends_ + count_, bigger.get());
  // Only after the copy, since ends_ may point into the array this frees.
  heap_ends_ = std::move(bigger);
  ends_ = heap_ends_.get();
  ends_capacity_ = capacity;
}

void RecordBuffer::put_record(std::string_view text) {
  lay_out_record(text.size(), [&](char* at) {
    // An empty view may hold a null pointer, which memcpy must not get.
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
  });
}

void RecordBuffer::append_bytes(const RecordBuffer& records) {
  if (records.end_ == 0) return;
  if (end_ + records.end_ > bytes_.capacity()) grow_for(records.end_);
  std::memcpy(bytes_.data() + end_, records.bytes_.data(), records.end_);
  end_ += records.end_;
}

void RecordBuffer::append(const RecordBuffer& records) {
  const std::size_t start = end_;
  append_bytes(records);
  if (count_ + records.count_ > ends_capacity_) grow_ends(count_ + records.count_);
  // Shifted by the old end: behind 10 bytes, an end of 5 becomes 15.
  for (std::size_t i = 0; i < records.count_; ++i) ends_[count_++] = start + records.ends_[i];
}

}  // namespace structural::records
