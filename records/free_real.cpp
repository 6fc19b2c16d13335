// The free-form real field: the exact value rounded to seven significant
// digits, halfway cases away from zero, in fixed form from 0.1 to below 10^7
// and in exponent form outside.
//
// A short path (free_real_short.hpp) takes the magnitudes the programs write
// with one 64-bit multiply and shift; the general path here behind it, out
// of line, keeps every other value exact.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "records/exact_scaling.hpp"
#include "records/free_real_short.hpp"
#include "records/render.hpp"
#include "records/render_digits.hpp"

namespace structural::records {

using namespace digits;
using free_real::SIGNIFICANT;
using free_real::TOP;

[[gnu::noinline]] void free_real::render_general(char* out, float value) {
  if (!std::isfinite(value)) {
    non_finite(out, FREE_REAL_WIDTH, value);
    return;
  }
  if (value == 0.0f) {
    std::memcpy(out, "   0.000000    ", FREE_REAL_WIDTH);
    return;
  }
  float magnitude = std::fabs(value);
  int exp10 = exponent_estimate(decompose(magnitude));
  Scaled s = scale_exactly(magnitude, SIGNIFICANT - exp10);
  if (s.quotient >= Wide(TOP)) {
    ++exp10;
    s = scale_exactly(magnitude, SIGNIFICANT - exp10);
  }
  std::uint64_t digits = s.quotient.low;  // below 10^7 now
  if (s.rest != Remainder::Below) ++digits;  // halfway goes away from zero
  if (digits == TOP) {
    digits = TOP / 10;
    ++exp10;
  }
  lay_out(out, static_cast<std::uint32_t>(digits), exp10, value < 0.0f);
}

void render_free_real(char* out, float value) { free_real::render(out, value); }

}  // namespace structural::records
