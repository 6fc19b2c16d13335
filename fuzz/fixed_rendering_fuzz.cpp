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

namespace records = structural::records;

namespace {

constexpr char GUARD = '\x7f';

void compare(const char* field, float value, const std::string& expected, const std::string& actual) {
  if (expected == actual) return;
  std::fprintf(stderr, "%s of bits %08x: expected \"%s\", rendered \"%s\"\n", field,
               std::bit_cast<std::uint32_t>(value), expected.c_str(), actual.c_str());
  fuzz_support::broken("rendering differs from the exact reference", __FILE__, __LINE__);
}

// The characters render(out) writes for a field of width characters, laid
// out in a buffer with a guard character on each side that it must not touch.
template <class Render>
std::string guarded(std::size_t width, Render&& render) {
  std::string buffer(width + 2, GUARD);
  render(buffer.data() + 1);
  FUZZ_CHECK(buffer.front() == GUARD && buffer.back() == GUARD);
  return buffer.substr(1, width);
}

std::string field_name(int width, int decimals) {
  char name[16];
  std::snprintf(name, sizeof name, "F%d.%d", width, decimals);
  return name;
}

void check_fixed(float value, int width, int decimals) {
  const std::string rendered = guarded(static_cast<std::size_t>(width), [&](char* out) {
    records::render_fixed(out, records::FixedField(width, decimals), value);
  });
  compare(field_name(width, decimals).c_str(), value, reference::fixed_field(value, width, decimals), rendered);
}

// A field the programs write: rendered at run time and as the field known
// when compiled, both against one reference.
template <int W, int D>
void check_program_field(float value) {
  const std::string expected = reference::fixed_field(value, W, D);
  const std::string name = field_name(W, D);
  compare(name.c_str(), value, expected,
          guarded(W, [&](char* out) { records::render_fixed(out, records::FixedField(W, D), value); }));
  compare((name + " known when compiled").c_str(), value, expected,
          guarded(W, [&](char* out) { records::FixedFieldOf<W, D>::render(out, value); }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, data, size < 4 ? size : 4);
  const float value = std::bit_cast<float>(bits);

  check_program_field<15, 6>(value);
  check_program_field<15, 5>(value);
  if (size >= 6) check_fixed(value, 1 + data[5] % 48, data[4] % (records::MAX_FIXED_DECIMALS + 1));

  compare("free-form real", value, reference::free_real_field(value),
          guarded(records::FREE_REAL_WIDTH, [&](char* out) { records::render_free_real(out, value); }));
  return 0;
}
