#pragma once
// One transferred value: a text of a fixed length, a 32-bit signed integer or
// a single-precision real. A read fills the value; a write only looks at it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace records {

class IoItem {
 public:
  enum class Kind { Text, Integer, Real };

  static IoItem text(char* characters, std::size_t length) { return IoItem(Kind::Text, characters, length); }
  static IoItem text(std::string_view characters) {
    return IoItem(Kind::Text, const_cast<char*>(characters.data()), characters.size());
  }
  static IoItem integer(std::int32_t& value) { return IoItem(Kind::Integer, &value, 0); }
  static IoItem integer(const std::int32_t& value) {
    return IoItem(Kind::Integer, const_cast<std::int32_t*>(&value), 0);
  }
  static IoItem real(float& value) { return IoItem(Kind::Real, &value, 0); }
  static IoItem real(const float& value) { return IoItem(Kind::Real, const_cast<float*>(&value), 0); }

  Kind kind() const { return kind_; }
  std::size_t length() const { return length_; }
  std::string_view text_value() const { return {static_cast<const char*>(target_), length_}; }
  std::int32_t integer_value() const { return *static_cast<const std::int32_t*>(target_); }
  float real_value() const { return *static_cast<const float*>(target_); }

  // Only for items made from writable storage (the read overloads).
  char* text_target() const { return static_cast<char*>(target_); }
  std::int32_t& integer_target() const { return *static_cast<std::int32_t*>(target_); }
  float& real_target() const { return *static_cast<float*>(target_); }

 private:
  IoItem(Kind kind, void* target, std::size_t length) : kind_(kind), target_(target), length_(length) {}
  Kind kind_;
  void* target_;
  std::size_t length_;
};

// Real items for every element of an array, in order.
template <std::size_t N>
std::array<IoItem, N> real_items(const float (&values)[N]) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<IoItem, N>{IoItem::real(values[I])...};
  }(std::make_index_sequence<N>{});
}

}  // namespace records
