#include "records/record_buffer.hpp"

#include <algorithm>
#include <cstring>

namespace records {

void RecordBuffer::grow_for(std::size_t length) {
  bytes_.grow(std::max(end_ + length + LINE_END.size(), 2 * bytes_.capacity()));
}

void RecordBuffer::grow_ends() {
  std::unique_ptr<std::size_t[]> bigger(new std::size_t[2 * ends_capacity_]);
  std::copy(ends_, ends_ + count_, bigger.get());
  heap_ends_ = std::move(bigger);
  ends_ = heap_ends_.get();
  ends_capacity_ *= 2;
}

void RecordBuffer::put_record(std::string_view text) {
  char* at = record_space(text.size());
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  end_record(text.size());
}

void RecordBuffer::append(const RecordBuffer& records) {
  if (records.end_ == 0) return;
  const std::size_t start = end_;
  // The room asked for covers the bytes, and two more.
  std::memcpy(record_space(records.end_ - LINE_END.size()), records.bytes_.data(), records.end_);
  room_ = 0;
  end_ += records.end_;
  if (!keep_ends_) return;
  for (std::size_t i = 0; i < records.count_; ++i) {
    if (count_ == ends_capacity_) grow_ends();
    ends_[count_++] = start + records.ends_[i];
  }
}

}  // namespace records
