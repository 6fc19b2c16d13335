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

namespace records {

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
class WriteItem {
 public:
  // An empty text, which lays out nothing.
  constexpr WriteItem() = default;
  static constexpr WriteItem text(std::string_view characters) { return WriteItem(characters); }
  static constexpr WriteItem integer(std::int32_t value) { return WriteItem(ItemKind::Integer, value, 0.0f); }
  static constexpr WriteItem real(float value) { return WriteItem(ItemKind::Real, 0, value); }

  constexpr ItemKind kind() const { return kind_; }
  constexpr std::string_view text_value() const { return text_; }
  constexpr std::int32_t integer_value() const { return integer_; }
  constexpr float real_value() const { return real_; }

 private:
  constexpr explicit WriteItem(std::string_view text) : kind_(ItemKind::Text), text_(text) {}
  constexpr WriteItem(ItemKind kind, std::int32_t integer, float real) : kind_(kind), integer_(integer), real_(real) {}
  ItemKind kind_ = ItemKind::Text;
  std::string_view text_;
  std::int32_t integer_ = 0;
  float real_ = 0.0f;
};

// Real items for every element of an array, in order.
template <std::size_t N>
std::array<WriteItem, N> real_items(const float (&values)[N]) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<WriteItem, N>{WriteItem::real(values[I])...};
  }(std::make_index_sequence<N>{});
}

}  // namespace records
