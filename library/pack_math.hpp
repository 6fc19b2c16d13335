#pragma once
// The operations beyond library/pack.hpp that the truss's sizing, angles and
// soundness take in lanes: the remaining comparisons of float lanes, the
// comparisons and selects of double lanes, and the library functions (atan,
// pow) that have no vector form, made one lane at a time by the same call
// the float instance makes. Every operation gives in each lane the bits the
// scalar operation gives.
#include <cmath>
#include <cstdint>

#include "library/pack.hpp"

namespace structural::detail::pack {
namespace STRUCTURAL_LANES_TARGET {

// All ones in each lane where a comparison of doubles holds.
using DoubleMask = decltype(Doubles{} < Doubles{});

inline FloatMask operator<=(const FloatPack& a, float b) { return a.v <= b; }
inline FloatMask operator>(const FloatPack& a, float b) { return a.v > b; }

inline DoubleMask operator<(const DoublePack& a, const DoublePack& b) { return a.v < b.v; }
inline DoubleMask operator>(const DoublePack& a, const DoublePack& b) { return a.v > b.v; }
inline DoubleMask operator>(const DoublePack& a, double b) { return a.v > b; }
inline DoubleMask operator<(const DoublePack& a, double b) { return a.v < b; }

// A double lane's mask as a float lane's (all ones stay all ones).
inline FloatMask narrowed(DoubleMask m) { return __builtin_convertvector(m, FloatMask); }

inline DoublePack select(DoubleMask m, const DoublePack& yes, const DoublePack& no) {
  return {reinterpret_cast<Doubles>((m & reinterpret_cast<DoubleMask>(yes.v)) |
                                    (~m & reinterpret_cast<DoubleMask>(no.v)))};
}
inline DoublePack select(DoubleMask m, const DoublePack& yes, double no) { return select(m, yes, DoublePack{Doubles{} + no}); }

// |x| of each lane: the sign bit cleared, as std::fabs clears it.
inline DoublePack fabs(const DoublePack& x) {
  return {reinterpret_cast<Doubles>(reinterpret_cast<DoubleMask>(x.v) & (DoubleMask{} + 0x7fffffffffffffffLL))};
}
inline DoubleMask nan_lanes(const DoublePack& x) { return x.v != x.v; }

// Each lane's std::atan.
inline DoublePack atan(const DoublePack& x) {
  DoublePack r;
  for (int l = 0; l < LANES; ++l) r.v[l] = std::atan(x.v[l]);
  return r;
}

// std::pow(x, y) in each lane where the mask is set, 0 elsewhere (pow is
// the costliest call of the model; the lanes that do not use it skip it).
inline DoublePack pow_where(FloatMask m, const DoublePack& x, double y) {
  DoublePack r{Doubles{}};
  for (int l = 0; l < LANES; ++l)
    if (m[l] != 0) r.v[l] = std::pow(x.v[l], y);
  return r;
}

// Whether any lane of the mask is set, and whether every lane is.
inline bool any(FloatMask m) {
  std::int32_t bits = 0;
  for (int l = 0; l < LANES; ++l) bits |= m[l];
  return bits != 0;
}
inline bool every(FloatMask m) { return !any(~m); }

}  // namespace STRUCTURAL_LANES_TARGET
}  // namespace structural::detail::pack

template <>
struct structural::detail::mask_ops<structural::detail::pack::FloatPack> {
  // The flag in each lane where the mask is set.
  static pack::Flags flags_where(pack::FloatMask m, std::uint32_t flag) { return pack::flags_where(m, flag); }
  // A double lane's mask as a float lane's.
  static pack::FloatMask narrowed(pack::DoubleMask m) { return pack::narrowed(m); }
  // Whether the mask is set in any lane, in every lane.
  static bool any(pack::FloatMask m) { return pack::any(m); }
  static bool every(pack::FloatMask m) { return pack::every(m); }
};
