#pragma once
// Bytes kept inside the owning object until they outgrow it, then on the
// heap: the records of a record buffer, or in a record file open for reading
// the input bytes it keeps in its buffer's store.
// Every file of this system fits inside, so a run allocates nothing for
// them. Internal to the record layer.
#include <cstddef>
#include <cstring>
#include <memory>

namespace structural::records {

template <std::size_t INLINE_CAPACITY>
class ByteStore {
 public:
  ByteStore() = default;
  ByteStore(const ByteStore&) = delete;  // data_ may point into the object itself
  ByteStore& operator=(const ByteStore&) = delete;

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }

  // Room for capacity bytes (more than now), keeping all bytes held so far.
  void grow(std::size_t capacity) {
    std::unique_ptr<char[]> bigger(new char[capacity]);
    std::memcpy(bigger.get(), data_, capacity_);
    heap_ = std::move(bigger);
    data_ = heap_.get();
    capacity_ = capacity;
  }

  // Back to the inline bytes, releasing the heap.
  void reset() {
    heap_.reset();
    data_ = inline_;
    capacity_ = INLINE_CAPACITY;
  }

 private:
  char* data_ = inline_;
  std::size_t capacity_ = INLINE_CAPACITY;
  std::unique_ptr<char[]> heap_;
  char inline_[INLINE_CAPACITY];
};

}  // namespace structural::records
