#pragma once
// Field renderings: each writes exactly its field's characters into out.
// Exact and independent of any locale.
#include <cstddef>
#include <cstdint>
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

// A free-form integer: 12 characters, right-aligned.
void render_free_integer(char* out, std::int32_t value);

// A free-form real: 15 characters, the exact value rounded to 7 significant
// digits (halfway away from zero); fixed form "ddd.dddd" right-aligned in 11
// characters and 4 blanks when the rounded magnitude lies in [0.1, 1e7),
// otherwise "0.ddddddd" with "E", sign and two exponent digits, right-aligned.
// Zero of either sign is "   0.000000    "; NaN and infinities as in F15.6.
void render_free_real(char* out, float value);

}  // namespace records
