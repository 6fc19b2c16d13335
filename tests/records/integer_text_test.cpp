// Integer fields (Iw, the free-form integer) and text fields (A, Aw).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "records/render.hpp"

namespace records = structural::records;

namespace {

using records::render_integer;

// The buffer is exactly w characters of '?', so a position the renderer leaves unwritten shows up
// as a mismatch.
std::string integer(int w, std::int32_t v) {
  std::string out(static_cast<std::size_t>(w), '?');
  render_integer(out.data(), w, v);
  return out;
}

TEST(IntegerField, RightAlignsAndOverflowsToAsterisks) {
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {{-1, "   -1"}, {29, "   29"}, {0, "    0"}, {12345, "12345"}, {-1234, "-1234"},
               {-12345, "*****"}, {100000, "*****"}, {-2147483647 - 1, "*****"}};
  // The sign takes a place of its own: -1234 just fills five characters, while -12345 needs six
  // and turns the whole field into asterisks.
  for (const auto& c : cases) EXPECT_EQ(integer(5, c.value), c.text) << c.value;
  EXPECT_EQ(integer(11, -2147483647 - 1), "-2147483648");
  EXPECT_EQ(integer(12, 7), "           7");
  EXPECT_EQ(integer(12, -3), "          -3");
}

TEST(IntegerField, FreeFormSmallValuesAndTheirNeighbours) {
  // The free-form field lays out 0 to 99 itself; the values around that range
  // take the general rendering. Both must give the I12 field.
  for (std::int32_t v : {0, 1, 9, 10, 27, 99, 100, 101, -1, -9, -10, -99, -100, 2147483647, -2147483647 - 1}) {
    // This only proves that the two renderers agree; the I12 layout itself is pinned by the
    // literal fields for 7 and -3 in the test above.
    std::string out(12, '?');
    records::render_free_integer(out.data(), v);
    EXPECT_EQ(out, integer(12, v)) << v;
  }
}

TEST(TextField, WidthCutsOrFillsOnTheLeft) {
  const struct {
    int width;
    const char* text;
    // Width -1 takes the text at its own length, 2 keeps the leading "ab", and 0 gives an empty
    // field.
    const char* field;
  } cases[] = {{-1, "abc", "abc"}, {-1, "", ""}, {6, "abc", "   abc"}, {3, "abc", "abc"}, {2, "abc", "ab"}, {0, "abc", ""}};
  for (const auto& c : cases) {
    std::string out(16, '?');
    const std::size_t n = records::render_text(out.data(), c.width, c.text);
    EXPECT_EQ(out.substr(0, n), c.field) << c.width << " " << c.text;
    // The '?' after the returned count must survive, so nothing is written past the field.
    EXPECT_EQ(out.substr(n), std::string(16 - n, '?')) << c.width << " " << c.text;
  }
}

}  // namespace
