#pragma once
// Field renderings: each writes exactly its field's characters into out.
// Exact and independent of any locale. One algorithm per file: the fixed
// field (fixed_field.cpp), the free-form real (free_real.cpp), integers and
// texts (integer_text.cpp), over the exact scaling (exact_scaling.cpp).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace structural::records {

// Largest number of decimals a fixed-point field supports.
inline constexpr int MAX_FIXED_DECIMALS = 19;

// Fw.d: a width of at least 1 and 0 to MAX_FIXED_DECIMALS decimals, checked
// when the field is made (at compile time for a constant field).
class FixedField {
 public:
  constexpr FixedField(int width, int decimals) : width_(width), decimals_(decimals) {
    if (width < 1 || decimals < 0 || decimals > MAX_FIXED_DECIMALS) {
      throw std::invalid_argument("fixed-point field out of range");
    }
  }
  constexpr int width() const { return width_; }
  constexpr int decimals() const { return decimals_; }
  constexpr bool operator==(const FixedField&) const = default;

 private:
  int width_;
  int decimals_;
};

// Fw.d: the exact stored value brought to d decimals, halfway cases away from
// zero; w asterisks when it does not fit; " NaN" and " Infinity" left-aligned.
void render_fixed(char* out, FixedField field, float value);

// Iw: the decimal digits, "-" directly before a negative value,
// right-aligned; w asterisks when they do not fit.
void render_integer(char* out, int width, std::int32_t value);

// Aw (width >= 0) or A (width < 0: the item's own length, returns it).
// Returns the number of characters written.
std::size_t render_text(char* out, int width, std::string_view text);

// Width of a free-form field of each kind.
inline constexpr int FREE_INTEGER_WIDTH = 12;
inline constexpr int FREE_REAL_WIDTH = 15;

// The last two characters of an integer field for 0 to 99: " 0" to "99".
inline constexpr char SMALL_INTEGERS[] =
    " 0 1 2 3 4 5 6 7 8 9101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// A free-form integer: 12 characters, right-aligned. Values from 0 to 99
// (the numbers of bars, angles and nodes) are laid out here in place.
inline void render_free_integer(char* out, std::int32_t value) {
  const auto magnitude = static_cast<std::uint32_t>(value);
  if (magnitude >= 100) {
    render_integer(out, FREE_INTEGER_WIDTH, value);
    return;
  }
  std::memcpy(out, "          ", 10);
  std::memcpy(out + 10, SMALL_INTEGERS + 2 * magnitude, 2);
}

// A free-form real: 15 characters, the exact value rounded to 7 significant
// digits (halfway away from zero); fixed form "ddd.dddd" right-aligned in 11
// characters and 4 blanks when the rounded magnitude lies in [0.1, 1e7),
// otherwise "0.ddddddd" with "E", sign and two exponent digits, right-aligned.
// Zero of either sign is "   0.000000    "; NaN and infinities as in F15.6.
void render_free_real(char* out, float value);

}  // namespace structural::records
