#include "records/decimal_to_binary.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace structural::records {
namespace {

// An unsigned integer of any size, base 2^32, least significant limb first.
class BigInt {
 public:
  void multiply_add(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      std::uint64_t t = std::uint64_t(limb) * factor + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  void multiply_pow10(std::int64_t n) {
    for (; n >= 9; n -= 9) multiply_add(1000000000u, 0);
    static constexpr std::uint32_t SMALL[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (n > 0) multiply_add(SMALL[n], 0);
  }
  void shift_left(std::int64_t bits) {
    if (limbs_.empty() || bits == 0) return;
    std::size_t whole = static_cast<std::size_t>(bits / 32);
    unsigned part = static_cast<unsigned>(bits % 32);
    if (part != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : limbs_) {
        std::uint32_t next = limb >> (32 - part);
        limb = (limb << part) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), whole, 0u);
  }
  void shift_right_one() {
    std::uint32_t carry = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      std::uint32_t next = limbs_[i] << 31;
      limbs_[i] = (limbs_[i] >> 1) | carry;
      carry = next;
    }
    trim();
  }
  // Subtracts other when it is not larger than this number; tells whether
  // it did.
  bool try_subtract(const BigInt& other) {
    if (compare(other) < 0) return false;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t t = std::int64_t(limbs_[i]) - borrow - (i < other.limbs_.size() ? std::int64_t(other.limbs_[i]) : 0);
      borrow = t < 0 ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
    trim();
    return true;
  }
  int compare(const BigInt& other) const {
    if (limbs_.size() != other.limbs_.size()) return limbs_.size() < other.limbs_.size() ? -1 : 1;
    for (std::size_t i = limbs_.size(); i-- > 0;)
      if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
    return 0;
  }
  std::int64_t bit_length() const {
    if (limbs_.empty()) return 0;
    return std::int64_t(limbs_.size() - 1) * 32 + std::bit_width(limbs_.back());
  }
  bool bit(std::int64_t i) const {
    std::size_t limb = static_cast<std::size_t>(i / 32);
    return limb < limbs_.size() && ((limbs_[limb] >> (i % 32)) & 1u) != 0;
  }
  bool any_bit_below(std::int64_t n) const {
    for (std::int64_t i = 0; i < n; ++i)
      if (bit(i)) return true;
    return false;
  }
  // The bits from position `from` on, as an integer (at most 64 of them).
  std::uint64_t bits_from(std::int64_t from) const {
    std::uint64_t v = 0;
    for (std::int64_t i = bit_length() - 1; i >= from; --i) v = (v << 1) | (bit(i) ? 1u : 0u);
    return v;
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

// Significant digits beyond these cannot move a value across a point halfway
// between two neighbours (those points have at most 767 significant digits in
// double precision, 112 in single): the rest only tells that the value lies
// above the digits kept.
constexpr std::size_t MAX_DIGITS = 800;

struct Format {
  int precision;         // significand bits
  int lowest_exponent;   // exponent of the last bit of the smallest subnormal
  int overflow_bits;     // values from 2^overflow_bits on are out of range
};

// The nearest q * 2^e with q below 2^precision (ties to even), from
// digits * 10^power exactly. Returns false on overflow.
bool nearest(std::string_view digits, std::int64_t power, const Format& f, std::uint64_t& q, std::int64_t& e) {
  bool beyond = false;  // nonzero digits were dropped after the kept ones
  if (digits.size() > MAX_DIGITS) {
    power += static_cast<std::int64_t>(digits.size() - MAX_DIGITS);
    digits = digits.substr(0, MAX_DIGITS);
    beyond = true;
  }
  BigInt value;
  for (std::size_t i = 0; i < digits.size(); i += 9) {
    std::size_t n = std::min<std::size_t>(9, digits.size() - i);
    std::uint32_t chunk = 0;
    std::uint32_t scale = 1;
    for (std::size_t k = 0; k < n; ++k) {
      chunk = chunk * 10 + static_cast<std::uint32_t>(digits[i + k] - '0');
      scale *= 10;
    }
    value.multiply_add(scale, chunk);
  }
  const std::uint64_t top = std::uint64_t(1) << f.precision;
  int above_half;  // -1 below, 0 exactly, 1 above the halfway point
  if (power >= 0) {
    value.multiply_pow10(power);
    std::int64_t length = value.bit_length();
    e = std::max<std::int64_t>(length - f.precision, 0);
    if (e == 0) {
      q = value.bits_from(0);  // exact: digits are dropped only from huge values
      above_half = -1;
    } else {
      q = value.bits_from(e);
      bool half = value.bit(e - 1);
      bool rest = value.any_bit_below(e - 1) || beyond;
      above_half = !half ? -1 : (rest ? 1 : 0);
    }
  } else {
    BigInt divisor;
    divisor.multiply_add(1, 1);
    divisor.multiply_pow10(-power);
    // The quotient value / (divisor * 2^e) takes precision or precision + 1
    // bits with this e; the smallest exponent bounds it for subnormals.
    e = value.bit_length() - divisor.bit_length() - f.precision;
    for (;;) {
      std::int64_t used = std::max<std::int64_t>(e, f.lowest_exponent);
      BigInt numerator = value;
      BigInt denominator = divisor;
      if (used < 0) numerator.shift_left(-used);
      else denominator.shift_left(used);
      // Long division: the quotient has at most precision + 1 bits.
      denominator.shift_left(f.precision);
      std::uint64_t quotient = 0;
      for (int k = f.precision; k >= 0; --k) {
        quotient <<= 1;
        if (numerator.try_subtract(denominator)) quotient |= 1;
        if (k > 0) denominator.shift_right_one();
      }
      if (quotient >= top) {
        ++e;  // one bit too many: take the next exponent
        continue;
      }
      e = used;
      q = quotient;
      numerator.shift_left(1);
      int c = numerator.compare(denominator);
      above_half = c < 0 ? -1 : (c > 0 ? 1 : (beyond ? 1 : 0));
      break;
    }
  }
  if (above_half == 1 || (above_half == 0 && (q & 1) != 0)) ++q;
  if (q == top) {
    q >>= 1;
    ++e;
  }
  return !(q != 0 && e + static_cast<std::int64_t>(std::bit_width(q)) > f.overflow_bits);
}

// The nearest value of the floating-point type: q * 2^e, exact in it.
template <class Float>
Outcome<Float> decimal_to(std::string_view digits, std::int64_t power, const Format& f) {
  if (digits.empty() || digits.front() == '0' || digits.back() == '0' ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    throw std::logic_error("decimal_to_binary: digits not normalised");
  }
  std::uint64_t q;
  std::int64_t e;
  if (!nearest(digits, power, f, q, e)) return {Float(0), failure::CONVERSION_ERROR};
  return {std::ldexp(static_cast<Float>(q), static_cast<int>(e)), 0};
}

}  // namespace

Outcome<float> decimal_to_float(std::string_view digits, std::int64_t power) {
  static constexpr Format SINGLE{24, -149, 128};
  return decimal_to<float>(digits, power, SINGLE);
}

Outcome<double> decimal_to_double(std::string_view digits, std::int64_t power) {
  static constexpr Format DOUBLE{53, -1074, 1024};
  return decimal_to<double>(digits, power, DOUBLE);
}

}  // namespace structural::records
