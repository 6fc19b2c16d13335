// The field memo: every field it gives is the rendering of its value.
#include "records/remembered_fields.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "records/render.hpp"

namespace records = structural::records;

namespace {

std::string fixed(int w, int d, float v) {
  std::string out(static_cast<std::size_t>(w), '?');
  records::render_fixed(out.data(), records::FixedField(w, d), v);
  return out;
}

std::string free_real(float v) {
  std::string out(15, '?');
  records::render_free_real(out.data(), v);
  return out;
}

// Slot of a value in RememberedFields: the top five bits of the multiplicative
// hash of its bits. Used to build values that fight for one slot.
unsigned slot_of(float v) { return (std::bit_cast<std::uint32_t>(v) * 0x9E3779B1u) >> 27; }

// Values that repeat, values of one slot that evict each other, both zeros,
// NaN and the infinities: every field the memo gives must be the rendering.
std::vector<float> memo_values() {
  std::vector<float> values = {1.0f,  0.0f,  -0.0f, 1.0f,      0.0f,  -0.0f, 0.1585882e-1f, 7.0f,
                               -0.3f, 7.0f,  -0.3f, 1.0e-7f,   1.0e7f, -1.0e20f,
                               std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 1.0e-40f};
  // Three more values in the slot of 1.0, alternated with it.
  const unsigned target = slot_of(1.0f);
  int found = 0;
  for (float v = 1.0f; found < 3; v = std::nextafter(v, 2.0f)) {
    if (v != 1.0f && slot_of(v) == target) {
      values.push_back(v);
      values.push_back(1.0f);
      ++found;
    }
  }
  // And all again, after the evictions.
  const std::size_t n = values.size();
  values.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) values.push_back(values[i]);
  return values;
}

// A memo of each kind it holds: free-form reals, and Fw.d of the widths it
// can hold (8 to 16), with and without the short path of the rendering.
template <class Field>
void expect_renderings(records::RememberedFields<Field>& memo, int width, int decimals) {
  for (float v : memo_values()) {
    std::string out(static_cast<std::size_t>(width), '?');
    memo.render(out.data(), v);
    EXPECT_EQ(out, decimals < 0 ? free_real(v) : fixed(width, decimals, v)) << width << "." << decimals << " of " << v;
  }
}

TEST(RememberedFields, EveryFieldIsTheRenderingOfItsValue) {
  records::RememberedFields<> free_form;
  records::RememberedFields<records::FixedFieldOf<15, 5>> f15_5;
  records::RememberedFields<records::FixedFieldOf<8, 2>> f8_2;
  records::RememberedFields<records::FixedFieldOf<16, 6>> f16_6;
  expect_renderings(free_form, 15, -1);
  expect_renderings(f15_5, 15, 5);
  expect_renderings(f8_2, 8, 2);
  expect_renderings(f16_6, 16, 6);
}

}  // namespace
