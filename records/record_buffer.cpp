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
  lay_out_record(text.size(), [&](char* at) {
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
  });
}

void RecordBuffer::append_bytes(const RecordBuffer& records) {
  if (records.end_ == 0) return;
  if (end_ + records.end_ > bytes_.capacity()) grow_for(records.end_ - LINE_END.size());
  std::memcpy(bytes_.data() + end_, records.bytes_.data(), records.end_);
  end_ += records.end_;
}

void RecordBuffer::append(const RecordBuffer& records) {
  const std::size_t start = end_;
  append_bytes(records);
  for (std::size_t i = 0; i < records.count_; ++i) {
    if (count_ == ends_capacity_) grow_ends();
    ends_[count_++] = start + records.ends_[i];
  }
}

}  // namespace records
