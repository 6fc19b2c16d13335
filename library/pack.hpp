#pragma once
// Packs of float lanes, the scalar type of a float instance that evaluates
// several designs at once: each lane stores single precision and widens to
// double inside an expression, as the float instance does, so that every
// lane makes exactly the float instance's operations in the same order. The
// vector types are the compiler's (GCC and clang vector extensions): SSE2 or
// AVX on x86-64, Advanced SIMD on aarch64, the same operations one lane at a
// time elsewhere. A comparison gives a mask (all ones in each lane where it
// holds), which the models' branches take as a select of each lane's value.
//
// BasicFloatPack<N> holds N lanes (N even); FloatPack is the pack of LANES
// lanes, one register of double pairs. A batch may take a wider pack (the
// beam's takes two pairs, so that more divisions are in flight at once). The
// operations are the packs' friends, found by argument-dependent lookup
// beside model_scalar.hpp's scalar forms.
//
// A file of lanes may be compiled again for another instruction set
// (library/lanes_target.hpp): its packs, and everything made of them, are
// then in the namespace that target names (STRUCTURAL_LANES_TARGET, baseline
// by default), so that no inline function of one target's code stands in for
// another's when the linker keeps one copy of each.
#include <cmath>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

#include "scalar/model_scalar.hpp"

#ifndef STRUCTURAL_LANES_TARGET
#define STRUCTURAL_LANES_TARGET baseline
#endif

namespace structural::detail::pack {
namespace STRUCTURAL_LANES_TARGET {

inline constexpr int LANES = 2;

template <int N>
struct Vectors {
  static_assert(N % 2 == 0, "packs hold whole pairs of lanes");
  // (typedefs: an alias declaration drops a dependent vector_size.)
  typedef double Doubles __attribute__((vector_size(N * sizeof(double)), aligned(16)));
  typedef float Floats __attribute__((vector_size(N * sizeof(float))));
  // All ones in each lane where a comparison of floats holds.
  typedef std::int32_t FloatMask __attribute__((vector_size(N * sizeof(std::int32_t))));
  // A 32-bit flag word per lane (the truss's guards).
  typedef std::uint32_t Flags __attribute__((vector_size(N * sizeof(std::uint32_t))));
};

using Doubles = Vectors<LANES>::Doubles;
using Floats = Vectors<LANES>::Floats;
using FloatMask = Vectors<LANES>::FloatMask;
using Flags = Vectors<LANES>::Flags;

// N doubles: the widened operands of a formula and what it makes of them
// before its result is stored, each lane as the double of the float
// instance.
template <int N>
struct BasicDoublePack {
  typename Vectors<N>::Doubles v;

  friend BasicDoublePack operator+(const BasicDoublePack& a, const BasicDoublePack& b) { return {a.v + b.v}; }
  friend BasicDoublePack operator-(const BasicDoublePack& a, const BasicDoublePack& b) { return {a.v - b.v}; }
  friend BasicDoublePack operator*(const BasicDoublePack& a, const BasicDoublePack& b) { return {a.v * b.v}; }
  friend BasicDoublePack operator/(const BasicDoublePack& a, const BasicDoublePack& b) { return {a.v / b.v}; }
  friend BasicDoublePack operator+(const BasicDoublePack& a, double b) { return {a.v + b}; }
  friend BasicDoublePack operator-(const BasicDoublePack& a, double b) { return {a.v - b}; }
  friend BasicDoublePack operator*(const BasicDoublePack& a, double b) { return {a.v * b}; }
  friend BasicDoublePack operator/(const BasicDoublePack& a, double b) { return {a.v / b}; }
  friend BasicDoublePack operator+(double a, const BasicDoublePack& b) { return {a + b.v}; }
  friend BasicDoublePack operator-(double a, const BasicDoublePack& b) { return {a - b.v}; }
  friend BasicDoublePack operator*(double a, const BasicDoublePack& b) { return {a * b.v}; }
  friend BasicDoublePack operator/(double a, const BasicDoublePack& b) { return {a / b.v}; }

  // The correctly rounded square root of each lane, as std::sqrt gives it.
  friend BasicDoublePack sqrt(const BasicDoublePack& x) {
    BasicDoublePack r;
    for (int h = 0; h < N; h += 2) {
      typedef double Two __attribute__((vector_size(2 * sizeof(double))));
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
};
using DoublePack = BasicDoublePack<LANES>;

// Each lane's flag where the mask is set, none elsewhere.
template <class Mask>
inline auto flags_where(Mask m, std::uint32_t flag) {
  typedef std::uint32_t Words __attribute__((vector_size(sizeof(Mask))));
  return reinterpret_cast<Words>(m) & flag;
}

template <int N>
struct BasicFloatPack {
  using Floats = typename Vectors<N>::Floats;
  using Doubles = typename Vectors<N>::Doubles;
  using FloatMask = typename Vectors<N>::FloatMask;
  using Flags = typename Vectors<N>::Flags;

  Floats v;
  BasicFloatPack() = default;
  explicit BasicFloatPack(Floats x) : v(x) {}
  // A constant of the model in every lane.
  BasicFloatPack(float x) : v(Floats{} + x) {}
  // Each lane rounded to single precision, as stored<float> rounds it.
  explicit BasicFloatPack(const Doubles& x) : v(__builtin_convertvector(x, Floats)) {}
  explicit BasicFloatPack(const BasicDoublePack<N>& x) : BasicFloatPack(x.v) {}

  // Each lane widened exactly to double, as d(float) widens it.
  friend BasicDoublePack<N> d(const BasicFloatPack& x) { return {__builtin_convertvector(x.v, Doubles)}; }

  // The sign of each lane flipped, as a float's negation flips it.
  friend BasicFloatPack operator-(const BasicFloatPack& x) { return BasicFloatPack(-x.v); }

  friend FloatMask operator<(const BasicFloatPack& a, const BasicFloatPack& b) { return a.v < b.v; }
  friend FloatMask operator>(const BasicFloatPack& a, const BasicFloatPack& b) { return a.v > b.v; }
  friend FloatMask operator==(const BasicFloatPack& a, const BasicFloatPack& b) { return a.v == b.v; }
  friend FloatMask operator<(const BasicFloatPack& a, float b) { return a.v < b; }
  friend FloatMask operator==(const BasicFloatPack& a, float b) { return a.v == b; }

  // Each lane of `yes` where the mask is set, of `no` elsewhere.
  friend BasicFloatPack select(FloatMask m, const BasicFloatPack& yes, const BasicFloatPack& no) {
    return BasicFloatPack(reinterpret_cast<Floats>((m & reinterpret_cast<FloatMask>(yes.v)) |
                                                   (~m & reinterpret_cast<FloatMask>(no.v))));
  }

  // All ones in each lane that holds a NaN.
  friend FloatMask nan_lanes(const BasicFloatPack& x) { return x.v != x.v; }

  // The models' branches over lanes (the scalar forms are beside the
  // formulas): x raised to `floor` in each lane below it, the lane's flag
  // noted; h negated in each lane where the mask is set; x set to one of
  // two values per lane, both made.
  friend void raise_below(BasicFloatPack& x, float floor, Flags& guards, std::uint32_t flag) {
    const FloatMask below = x < floor;
    x = select(below, BasicFloatPack(floor), x);
    guards |= flags_where(below, flag);
  }
  friend void negate_where(FloatMask m, BasicFloatPack& h) { h = select(m, -h, h); }
  template <class Yes, class No>
  friend void set_either(BasicFloatPack& x, FloatMask m, Flags& guards, std::uint32_t flag, Yes yes, No no) {
    x = select(m, BasicFloatPack(yes()), BasicFloatPack(no()));
    guards |= flags_where(m, flag);
  }
};
using FloatPack = BasicFloatPack<LANES>;

}  // namespace STRUCTURAL_LANES_TARGET
using namespace STRUCTURAL_LANES_TARGET;
}  // namespace structural::detail::pack

template <int N>
struct structural::detail::single_storage<structural::detail::pack::BasicFloatPack<N>> : std::true_type {};
template <int N>
struct structural::detail::wide_type<structural::detail::pack::BasicFloatPack<N>> {
  using type = structural::detail::pack::BasicDoublePack<N>;
};
