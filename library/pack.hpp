#pragma once
// A pack of float lanes, the scalar type of a float instance that evaluates
// LANES designs at once: each lane stores single precision and widens to
// double inside an expression, as the float instance does, so that every
// lane makes exactly the float instance's operations in the same order. The
// vector types are the compiler's (GCC and clang vector extensions): SSE2 or
// AVX on x86-64, Advanced SIMD on aarch64, the same operations one lane at a
// time elsewhere.
#include <type_traits>

#include "scalar/model_scalar.hpp"

namespace structural::detail::pack {

inline constexpr int LANES = 2;
using Doubles = double __attribute__((vector_size(LANES * sizeof(double))));
using Floats = float __attribute__((vector_size(LANES * sizeof(float))));

struct FloatPack {
  Floats v;
  FloatPack() = default;
  // Each lane rounded to single precision, as stored<float> rounds it.
  explicit FloatPack(Doubles x) : v(__builtin_convertvector(x, Floats)) {}
};

// Each lane widened exactly to double, as d(float) widens it (found by
// argument-dependent lookup beside model_scalar.hpp's d).
inline Doubles d(const FloatPack& x) { return __builtin_convertvector(x.v, Doubles); }

// All ones in each lane that holds a NaN.
using FloatMask = decltype(Floats{} != Floats{});
inline FloatMask nan_lanes(const FloatPack& x) { return x.v != x.v; }

}  // namespace structural::detail::pack

template <>
struct structural::detail::single_storage<structural::detail::pack::FloatPack> : std::true_type {};
