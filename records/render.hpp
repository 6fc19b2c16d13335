#pragma once
// Field renderings: each writes exactly its field's characters into out.
// Exact and independent of any locale.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace records {

// Largest number of decimals a fixed-point field supports.
inline constexpr int MAX_FIXED_DECIMALS = 19;

// Iw: the decimal digits, "-" directly before a negative value, right-aligned;
// w asterisks when they do not fit.
void render_integer(char* out, int width, std::int32_t value);

// Fw.d: the exact stored value brought to d decimals, halfway cases away from
// zero; w asterisks when it does not fit; " NaN" and " Infinity" left-aligned.
// Requires 0 <= decimals <= MAX_FIXED_DECIMALS.
void render_fixed(char* out, int width, int decimals, float value);

// Aw (width >= 0) or A (width < 0: the item's own length, returns it).
// Returns the number of characters written.
std::size_t render_text(char* out, int width, std::string_view text);

// Width of a free-form field of each kind.
inline constexpr int FREE_INTEGER_WIDTH = 12;
inline constexpr int FREE_REAL_WIDTH = 15;

// A free-form integer: 12 characters, right-aligned. Values from 0 to 99
// (the numbers of bars, angles and nodes) are laid out here in place.
inline void render_free_integer(char* out, std::int32_t value) {
  const auto magnitude = static_cast<std::uint32_t>(value);
  if (magnitude >= 100) {
    render_integer(out, FREE_INTEGER_WIDTH, value);
    return;
  }
  std::memcpy(out, "          ", 10);
  out[10] = magnitude >= 10 ? static_cast<char>('0' + magnitude / 10) : ' ';
  out[11] = static_cast<char>('0' + magnitude % 10);
}

// A free-form real: 15 characters, the exact value rounded to 7 significant
// digits (halfway away from zero); fixed form "ddd.dddd" right-aligned in 11
// characters and 4 blanks when the rounded magnitude lies in [0.1, 1e7),
// otherwise "0.ddddddd" with "E", sign and two exponent digits, right-aligned.
// Zero of either sign is "   0.000000    "; NaN and infinities as in F15.6.
void render_free_real(char* out, float value);

// The fields of one kind (free-form reals, or Fw.d of one width and number
// of decimals) last rendered for a few values, found again by the value's
// bits: a value written again (the reference radius of every tube, the
// panel length of every chord bar, the zeros of a plot) has its field copied
// instead of rendered anew. The characters are those of the rendering.
class RenderedFields {
 public:
  // Free-form reals.
  RenderedFields() : width_(FREE_REAL_WIDTH), decimals_(-1) {}
  // Fw.d with 8 <= width <= 16 and 0 <= decimals <= MAX_FIXED_DECIMALS.
  RenderedFields(int width, int decimals) : width_(width), decimals_(decimals) {
    if (width < 8 || width > 16 || decimals < 0 || decimals > MAX_FIXED_DECIMALS) {
      throw std::invalid_argument("RenderedFields: field out of range");
    }
  }

  // Writes the field of value at out, as render_free_real or render_fixed.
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
  int decimals_;  // below 0 for free-form reals
  std::uint32_t filled_ = 0;  // bit i: slot i holds a field
  Slot slots_[SLOTS];
};

}  // namespace records
