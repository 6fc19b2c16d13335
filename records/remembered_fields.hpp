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
#include <stdexcept>

#include "records/render.hpp"

namespace records {

// The policy that renders every field anew: a free-form real, or Fw.d.
struct EachFieldRendered {
  void render(char* out, float value) const { render_free_real(out, value); }
  void render(char* out, FixedField field, float value) const { render_fixed(out, field, value); }
};

namespace memo {
// The top five bits of a multiplicative hash of a value's bits pick its slot.
constexpr unsigned slot_of(std::uint32_t bits) { return (bits * 0x9E3779B1u) >> 27; }
// The key of an empty slot: the bits of a value of another slot, which no
// value of this slot can have, so that an empty slot needs no test of its own.
constexpr std::uint32_t EMPTY = 0;
constexpr std::uint32_t EMPTY_OF_SLOT_0 = 1;
static_assert(slot_of(EMPTY) == 0 && slot_of(EMPTY_OF_SLOT_0) != 0);
}  // namespace memo

class RememberedFields {
 public:
  // Free-form reals.
  RememberedFields() : RememberedFields(FREE_REAL_WIDTH, -1) {}
  // Fw.d with 8 <= width <= 16, checked.
  explicit RememberedFields(FixedField field) : RememberedFields(field.width(), field.decimals()) {
    if (width_ < 8 || width_ > 16) throw std::invalid_argument("RememberedFields: field out of range");
  }

  // Writes the field of value at out: as render_free_real, or as
  // render_fixed in the memo's field.
  void render(char* out, float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const unsigned slot = slot_of(bits);
    if (keys_[slot] != bits) {
      if (decimals_ < 0) fill_free_real(out, slot, value);
      else fill_fixed(out, slot, value);
      return;
    }
    // Fields of 8 to 16 characters: two overlapping 8-byte copies.
    std::memcpy(out, texts_[slot], 8);
    std::memcpy(out + width_ - 8, texts_[slot] + width_ - 8, 8);
  }

  // A field of a record format: remembered when it is the memo's field,
  // else rendered anew.
  void render(char* out, FixedField field, float value) {
    if (field.width() == width_ && field.decimals() == decimals_) render(out, value);
    else render_fixed(out, field, value);
  }

 private:
  static constexpr int SLOTS = 32;
  static constexpr unsigned slot_of(std::uint32_t bits) { return memo::slot_of(bits); }

  RememberedFields(int width, int decimals) : width_(width), decimals_(decimals) {
    for (std::uint32_t& key : keys_) key = memo::EMPTY;
    keys_[0] = memo::EMPTY_OF_SLOT_0;
  }

  // Renders value at out and keeps the field in the slot.
  void fill_free_real(char* out, unsigned slot, float value);
  void fill_fixed(char* out, unsigned slot, float value);
  void keep(const char* out, unsigned slot, float value) {
    keys_[slot] = std::bit_cast<std::uint32_t>(value);
    std::memcpy(texts_[slot], out, 8);
    std::memcpy(texts_[slot] + width_ - 8, out + width_ - 8, 8);
  }

  int width_;
  int decimals_;  // below 0 for free-form reals
  std::uint32_t keys_[SLOTS];
  char texts_[SLOTS][16];
};

}  // namespace records
