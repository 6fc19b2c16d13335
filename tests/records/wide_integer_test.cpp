// The two-word integer of the exact scaling, at the carries and borrows
// between its words.
#include "records/wide_integer.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace records = structural::records;

namespace {

using records::Wide;

// The largest word: adding 1 to it must carry into the high word.
constexpr std::uint64_t ALL = ~std::uint64_t(0);

TEST(WideInteger, CarriesAndBorrowsBetweenTheWords) {
  EXPECT_EQ(Wide::product(ALL, ALL), Wide(ALL - 1, 1));  // (2^64 - 1)^2
  EXPECT_EQ(Wide::product(std::uint64_t(1) << 32, std::uint64_t(1) << 32), Wide(1, 0));
  EXPECT_EQ(Wide(0, ALL) + Wide(1), Wide(1, 0));
  EXPECT_EQ(Wide(1, 0) - Wide(1), Wide(0, ALL));
  // The top bit of the low word moves into the high word, and the shift right below brings it back
  // down.
  EXPECT_EQ(Wide(0, ALL) << 1, Wide(1, ALL - 1));
  EXPECT_EQ(Wide(1, 0) >> 1, Wide(0, std::uint64_t(1) << 63));
  EXPECT_EQ(Wide(3) << 127, Wide(std::uint64_t(1) << 63, 0));  // the top bit of 3 goes
  EXPECT_EQ(Wide(ALL, ALL) * std::uint64_t(10), Wide(ALL, ALL - 9));  // wraps like an unsigned type
  // 2^64 squared is 2^128, one past the largest value, so it wraps to zero.
  EXPECT_EQ((Wide(1, 0) * Wide(1, 0)), Wide());
  EXPECT_EQ(Wide(1, 0).bit_width(), 65);
  // The high words decide; the low words alone would give the opposite order.
  EXPECT_LT(Wide(0, ALL), Wide(1, 0));
}

TEST(WideInteger, DivisionsByPowersOfTen) {
  const Wide largest(ALL, ALL);  // 340282366920938463463374607431768211455
  records::WideDivision d = records::divide_by_pow10(largest, 38);
  EXPECT_EQ(d.quotient, Wide(3));
  // Multiplying the quotient back gives the expected remainder without a second long constant.
  EXPECT_EQ(d.remainder, largest - records::pow10_wide(38) * std::uint64_t(3));
  d = records::divide_by_pow10(largest, 19);
  EXPECT_EQ(d.quotient, Wide(1, 15581492618384294730ULL));  // 34028236692093846346
  EXPECT_EQ(d.remainder, Wide(3374607431768211455ULL));
  // An exact division, with a divisor wider than one word.
  d = records::divide_by_pow10(records::pow10_wide(25), 25);
  EXPECT_EQ(d.quotient, Wide(1));
  EXPECT_EQ(d.remainder, Wide());
  Wide x = largest;
  // divide returns the remainder, here the last nine digits of largest.
  EXPECT_EQ(x.divide(1000000000u), 768211455u);
}

}  // namespace
