#pragma once
// A pack of float lanes, the scalar type of a float instance that evaluates
// LANES designs at once: each lane stores single precision and widens to
// double inside an expression, as the float instance does, so that every
// lane makes exactly the float instance's operations in the same order. The
// vector types are the compiler's (GCC and clang vector extensions): SSE2 or
// AVX on x86-64, Advanced SIMD on aarch64, the same operations one lane at a
// time elsewhere. A comparison gives a mask (all ones in each lane where it
// holds), which the models' branches take as a select of each lane's value.
#include <cmath>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

#include "scalar/model_scalar.hpp"

namespace structural::detail::pack {

inline constexpr int LANES = 2;
using Doubles = double __attribute__((vector_size(LANES * sizeof(double))));
using Floats = float __attribute__((vector_size(LANES * sizeof(float))));
// All ones in each lane where a comparison of floats holds.
using FloatMask = decltype(Floats{} != Floats{});
// A 32-bit flag word per lane (the truss's guards).
using Flags = std::uint32_t __attribute__((vector_size(LANES * sizeof(std::uint32_t))));

// LANES doubles: the widened operands of a formula and what it makes of
// them before its result is stored, each lane as the double of the float
// instance.
struct DoublePack {
  Doubles v;
};
inline DoublePack operator+(DoublePack a, DoublePack b) { return {a.v + b.v}; }
inline DoublePack operator-(DoublePack a, DoublePack b) { return {a.v - b.v}; }
inline DoublePack operator*(DoublePack a, DoublePack b) { return {a.v * b.v}; }
inline DoublePack operator/(DoublePack a, DoublePack b) { return {a.v / b.v}; }
inline DoublePack operator+(DoublePack a, double b) { return {a.v + b}; }
inline DoublePack operator-(DoublePack a, double b) { return {a.v - b}; }
inline DoublePack operator*(DoublePack a, double b) { return {a.v * b}; }
inline DoublePack operator/(DoublePack a, double b) { return {a.v / b}; }
inline DoublePack operator+(double a, DoublePack b) { return {a + b.v}; }
inline DoublePack operator-(double a, DoublePack b) { return {a - b.v}; }
inline DoublePack operator*(double a, DoublePack b) { return {a * b.v}; }
inline DoublePack operator/(double a, DoublePack b) { return {a / b.v}; }

// The correctly rounded square root of each lane, as std::sqrt gives it.
inline DoublePack sqrt(DoublePack x) {
  DoublePack r;
  for (int h = 0; h < LANES; h += 2) {
    using Two = double __attribute__((vector_size(2 * sizeof(double))));
    const Two two = {x.v[h], x.v[h + 1]};
#if defined(__SSE2__)
    const Two root = _mm_sqrt_pd(two);
#elif defined(__aarch64__)
    const Two root = vsqrtq_f64(two);
#else
    const Two root = {std::sqrt(two[0]), std::sqrt(two[1])};
#endif
    r.v[h] = root[0];
    r.v[h + 1] = root[1];
  }
  return r;
}

struct FloatPack {
  Floats v;
  FloatPack() = default;
  explicit FloatPack(Floats x) : v(x) {}
  // A constant of the model in every lane.
  FloatPack(float x) : v(Floats{} + x) {}
  // Each lane rounded to single precision, as stored<float> rounds it.
  explicit FloatPack(Doubles x) : v(__builtin_convertvector(x, Floats)) {}
  explicit FloatPack(DoublePack x) : FloatPack(x.v) {}
};

// Each lane widened exactly to double, as d(float) widens it (found by
// argument-dependent lookup beside model_scalar.hpp's d).
inline DoublePack d(const FloatPack& x) { return {__builtin_convertvector(x.v, Doubles)}; }

// The sign of each lane flipped, as a float's negation flips it.
inline FloatPack operator-(const FloatPack& x) { return FloatPack(-x.v); }

inline FloatMask operator<(const FloatPack& a, const FloatPack& b) { return a.v < b.v; }
inline FloatMask operator>(const FloatPack& a, const FloatPack& b) { return a.v > b.v; }
inline FloatMask operator==(const FloatPack& a, const FloatPack& b) { return a.v == b.v; }
inline FloatMask operator<(const FloatPack& a, float b) { return a.v < b; }
inline FloatMask operator==(const FloatPack& a, float b) { return a.v == b; }

// Each lane of `yes` where the mask is set, of `no` elsewhere.
inline FloatPack select(FloatMask m, const FloatPack& yes, const FloatPack& no) {
  return FloatPack(reinterpret_cast<Floats>((m & reinterpret_cast<FloatMask>(yes.v)) |
                                            (~m & reinterpret_cast<FloatMask>(no.v))));
}
inline Flags flags_where(FloatMask m, std::uint32_t flag) { return reinterpret_cast<Flags>(m) & flag; }

// All ones in each lane that holds a NaN.
inline FloatMask nan_lanes(const FloatPack& x) { return x.v != x.v; }

// The models' branches over lanes (the scalar forms are beside the
// formulas): x raised to `floor` in each lane below it, the lane's flag
// noted; h negated in each lane where the mask is set; x set to one of
// two values per lane, both made.
inline void raise_below(FloatPack& x, float floor, Flags& guards, std::uint32_t flag) {
  const FloatMask below = x < floor;
  x = select(below, FloatPack(floor), x);
  guards |= flags_where(below, flag);
}
inline void negate_where(FloatMask m, FloatPack& h) { h = select(m, -h, h); }
template <class Yes, class No>
inline void set_either(FloatPack& x, FloatMask m, Flags& guards, std::uint32_t flag, Yes yes, No no) {
  x = select(m, FloatPack(yes()), FloatPack(no()));
  guards |= flags_where(m, flag);
}

}  // namespace structural::detail::pack

template <>
struct structural::detail::single_storage<structural::detail::pack::FloatPack> : std::true_type {};
template <>
struct structural::detail::wide_type<structural::detail::pack::FloatPack> {
  using type = structural::detail::pack::DoublePack;
};
