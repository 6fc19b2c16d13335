#pragma once
// The values a record operation transfers: a text of a fixed length, a
// 32-bit signed integer or a single-precision real. A read fills items in
// the caller's storage (ReadItem); a write takes the values themselves
// (WriteItem).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace structural::records {

enum class ItemKind { Text, Integer, Real };

// One value for a read to fill, in the caller's storage.
class ReadItem {
 public:
  static ReadItem text(char* characters, std::size_t length) { return ReadItem(ItemKind::Text, characters, length); }
  static ReadItem integer(std::int32_t& value) { return ReadItem(ItemKind::Integer, &value, 0); }
  static ReadItem real(float& value) { return ReadItem(ItemKind::Real, &value, 0); }

  ItemKind kind() const { return kind_; }
  std::size_t length() const { return length_; }  // of a text
  char* text_target() const { return static_cast<char*>(target_); }
  std::int32_t& integer_target() const { return *static_cast<std::int32_t*>(target_); }
  float& real_target() const { return *static_cast<float*>(target_); }

 private:
  ReadItem(ItemKind kind, void* target, std::size_t length) : kind_(kind), target_(target), length_(length) {}
  ItemKind kind_;
  void* target_;
  std::size_t length_;
};

// One value for a write to lay out. A text's characters stay the caller's.
// Each kind sets only what it uses, so that an item costs two stores.
class WriteItem {
 public:
  // An empty text, which lays out nothing.
  constexpr WriteItem() : kind_(ItemKind::Text), text_(nullptr), length_(0) {}
  static constexpr WriteItem text(std::string_view characters) { return WriteItem(characters); }
  static constexpr WriteItem integer(std::int32_t value) { return WriteItem(value); }
  static constexpr WriteItem real(float value) { return WriteItem(value); }

  constexpr ItemKind kind() const { return kind_; }
  constexpr std::string_view text_value() const { return {text_, length_}; }
  constexpr std::int32_t integer_value() const { return integer_; }
  constexpr float real_value() const { return real_; }

 private:
  constexpr explicit WriteItem(std::string_view text)
      : kind_(ItemKind::Text), text_(text.data()), length_(text.size()) {}
  constexpr explicit WriteItem(std::int32_t integer) : kind_(ItemKind::Integer), integer_(integer) {}
  constexpr explicit WriteItem(float real) : kind_(ItemKind::Real), real_(real) {}
  ItemKind kind_;
  union {
    const char* text_;
    std::int32_t integer_;
    float real_;
  };
  std::size_t length_ = 0;  // of a text
};

// Real items for every element of an array, in order.
template <std::size_t N>
std::array<WriteItem, N> real_items(const float (&values)[N]) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<WriteItem, N>{WriteItem::real(values[I])...};
  }(std::make_index_sequence<N>{});
}

}  // namespace structural::records
