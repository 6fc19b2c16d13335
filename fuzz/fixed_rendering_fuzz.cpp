// Differential: the renderings of any single-precision value against the slow
// exact-decimal reference. The first four bytes are the value's bits; two
// more, when present, choose a field width of 1 to 48 and 0 to 19 decimals.
// Every value is also rendered in the fields the programs write: F15.6
// (BeamOut.txt), F15.5 (trussplot.out), both also as the fields known when
// compiled that the programs use, and the free-form real (weight.out,
// barradii.out).
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_input.hpp"
#include "records/real_fields.hpp"
#include "records/render.hpp"
#include "reference/exact_decimal.hpp"

namespace {

constexpr char GUARD = '\x7f';

void compare(const char* field, float value, const std::string& expected, const std::string& actual) {
  if (expected == actual) return;
  std::fprintf(stderr, "%s of bits %08x: expected \"%s\", rendered \"%s\"\n", field,
               std::bit_cast<std::uint32_t>(value), expected.c_str(), actual.c_str());
  fuzz_support::broken("rendering differs from the exact reference", __FILE__, __LINE__);
}

// Renders Fw.d into a buffer with a guard character on each side.
std::string rendered_fixed(float value, int width, int decimals) {
  std::string buffer(static_cast<std::size_t>(width) + 2, GUARD);
  records::render_fixed(buffer.data() + 1, records::FixedField(width, decimals), value);
  FUZZ_CHECK(buffer.front() == GUARD && buffer.back() == GUARD);
  return buffer.substr(1, static_cast<std::size_t>(width));
}

void check_fixed(float value, int width, int decimals) {
  char name[16];
  std::snprintf(name, sizeof name, "F%d.%d", width, decimals);
  compare(name, value, reference::fixed_field(value, width, decimals), rendered_fixed(value, width, decimals));
}

// The same field known when compiled.
template <int W, int D>
void check_known_field(float value) {
  std::string buffer(W + 2, GUARD);
  records::FixedFieldOf<W, D>::render(buffer.data() + 1, value);
  FUZZ_CHECK(buffer.front() == GUARD && buffer.back() == GUARD);
  compare("FixedFieldOf", value, reference::fixed_field(value, W, D), buffer.substr(1, W));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, data, size < 4 ? size : 4);
  const float value = std::bit_cast<float>(bits);

  check_fixed(value, 15, 6);
  check_fixed(value, 15, 5);
  check_known_field<15, 6>(value);
  check_known_field<15, 5>(value);
  if (size >= 6) check_fixed(value, 1 + data[5] % 48, data[4] % (records::MAX_FIXED_DECIMALS + 1));

  std::string free(records::FREE_REAL_WIDTH + 2, GUARD);
  records::render_free_real(free.data() + 1, value);
  FUZZ_CHECK(free.front() == GUARD && free.back() == GUARD);
  compare("free-form real", value, reference::free_real_field(value), free.substr(1, records::FREE_REAL_WIDTH));
  return 0;
}
