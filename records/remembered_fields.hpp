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

// The policy that renders every field anew.
struct EachFieldRendered {
  static constexpr int WIDTH = FREE_REAL_WIDTH;
  void render(char* out, float value) const { render_free_real(out, value); }
};

class RememberedFields {
 public:
  // Free-form reals.
  RememberedFields() : width_(FREE_REAL_WIDTH), decimals_(-1) {}
  // Fw.d with 8 <= width <= 16, checked.
  explicit RememberedFields(FixedField field) : width_(field.width()), decimals_(field.decimals()) {
    if (width_ < 8 || width_ > 16) throw std::invalid_argument("RememberedFields: field out of range");
  }

  int width() const { return width_; }

  // Writes the field of value at out.
  void render(char* out, float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    // The top five bits of a multiplicative hash pick the slot.
    const unsigned slot = (bits * 0x9E3779B1u) >> 27;
    const Slot& s = ((filled_ >> slot & 1u) != 0 && slots_[slot].bits == bits) ? slots_[slot] : fill(slot, value);
    // Fields of 8 to 16 characters: two overlapping 8-byte copies.
    std::memcpy(out, s.text, 8);
    std::memcpy(out + width_ - 8, s.text + width_ - 8, 8);
  }

 private:
  static constexpr int SLOTS = 32;
  struct Slot {
    std::uint32_t bits;
    char text[16];
  };
  // Renders value into the slot.
  const Slot& fill(unsigned slot, float value);

  int width_;
  int decimals_;              // below 0 for free-form reals
  std::uint32_t filled_ = 0;  // bit i: slot i holds a field
  Slot slots_[SLOTS];
};

}  // namespace records
