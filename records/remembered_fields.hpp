#pragma once
// A rendering policy of the writers for real fields: the fields of one kind
// (free-form reals, or Fw.d of one width and number of decimals) last
// rendered for a few values, found again by the value's bits. A value written
// again (the reference radius of every tube, the panel length of every chord
// bar, the zeros of a plot) has its field copied instead of rendered anew.
// The characters are always those of the rendering.
#include <bit>
#include <cstdint>
#include <cstring>

#include "records/real_fields.hpp"

namespace structural::records {

namespace memo {
// The top five bits of a multiplicative hash of a value's bits pick its slot.
constexpr unsigned slot_of(std::uint32_t bits) { return (bits * 0x9E3779B1u) >> 27; }
// The key of an empty slot: the bits of a value of another slot, which no
// value of this slot can have, so that an empty slot needs no test of its own.
constexpr std::uint32_t EMPTY = 0;
constexpr std::uint32_t EMPTY_OF_SLOT_0 = 1;
static_assert(slot_of(EMPTY) == 0 && slot_of(EMPTY_OF_SLOT_0) != 0);
}  // namespace memo

template <class Kind = FreeRealField>
class RememberedFields {
 public:
  using Field = Kind;
  static constexpr std::size_t WIDTH = Field::WIDTH;
  // A field is kept and copied as two overlapping 8-byte words.
  static_assert(WIDTH >= 8 && WIDTH <= 16, "RememberedFields holds fields of 8 to 16 characters");

  RememberedFields() {
    for (std::uint32_t& key : keys_) key = memo::EMPTY;
    keys_[0] = memo::EMPTY_OF_SLOT_0;
  }

  // Writes the field of value at out, as Field::render does.
  void render(char* out, float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const unsigned slot = memo::slot_of(bits);
    char* const text = texts_[slot];
    if (keys_[slot] != bits) {
      // Renders value at out and keeps the field in the slot.
      Field::render(out, value);
      keys_[slot] = bits;
      std::memcpy(text, out, 8);
      std::memcpy(text + WIDTH - 8, out + WIDTH - 8, 8);
      return;
    }
    std::memcpy(out, text, 8);
    std::memcpy(out + WIDTH - 8, text + WIDTH - 8, 8);
  }

 private:
  static constexpr int SLOTS = 32;
  std::uint32_t keys_[SLOTS];
  char texts_[SLOTS][16];
};

}  // namespace structural::records
