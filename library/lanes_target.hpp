#pragma once
// The instruction sets the batches' lanes are compiled for. Every file of
// lanes is compiled for the target's baseline (SSE2 on x86-64, Advanced SIMD
// on aarch64, generic vectors elsewhere); on x86-64 the build compiles it
// again for AVX2 (STRUCTURAL_LANES_TARGET=avx2, -mavx2), and a batch takes
// the copy lanes_target() names, chosen once per process from the CPU's
// features. Both copies give the same bits: the same operations in the same
// order, only their encoding differs (no contraction: -ffp-contract=off).
//
// A lanes function is declared in a header, within its namespace, as
//   STRUCTURAL_LANES_FUNCTION(void f(...);)
// which names it in the namespace of each target the build compiles
// (baseline::f and, on x86-64, avx2::f); its file defines it within
// namespace STRUCTURAL_LANES_TARGET { ... }, once per target, and
//   lanes_function(&baseline::f, STRUCTURAL_LANES_AVX2_OR_NULL(avx2::f))
// is the copy batches take.
#ifndef STRUCTURAL_LANES_TARGET
#define STRUCTURAL_LANES_TARGET baseline
#endif

#if defined(STRUCTURAL_LANES_HAVE_AVX2)
#define STRUCTURAL_LANES_FUNCTION(...) \
  namespace baseline {                 \
  __VA_ARGS__                          \
  }                                    \
  namespace avx2 {                     \
  __VA_ARGS__                          \
  }
#define STRUCTURAL_LANES_AVX2_OR_NULL(f) (&f)
#else
#define STRUCTURAL_LANES_FUNCTION(...) \
  namespace baseline {                 \
  __VA_ARGS__                          \
  }
#define STRUCTURAL_LANES_AVX2_OR_NULL(f) nullptr
#endif

// The derivatives' copies for AVX2 (library/truss_derivatives_one.hpp,
// library/truss_problem_derivatives.hpp) are built by g++ alone, whose
// flatten inlines every call into each copy: clang++ leaves some of the
// models' template functions over dual numbers out of line, under the same
// names in both copies, so that the linker could give the baseline's
// callers the AVX2 one (Library.Avx2StaysInItsCopy finds them).
#if defined(STRUCTURAL_DERIVATIVES_HAVE_AVX2)
#define STRUCTURAL_DERIVATIVES_AVX2_OR_NULL(f) (&f)
#else
#define STRUCTURAL_DERIVATIVES_AVX2_OR_NULL(f) nullptr
#endif

// What a derivatives copy's entry point is marked with: flatten in the AVX2
// copy (above), nothing in the baseline's, which needs it not and whose
// flattened dual numbers would take the compiler minutes in a sanitizer's
// build.
#if defined(__AVX__)
#define STRUCTURAL_DERIVATIVES_COPY [[gnu::flatten]]
#else
#define STRUCTURAL_DERIVATIVES_COPY
#endif

#include <type_traits>

namespace structural::detail {

enum class LanesTarget { baseline, avx2 };

// Whether this build has a copy of the lanes for `target` and this CPU can
// run it.
bool lanes_target_available(LanesTarget target) noexcept;

// The target every batch takes: AVX2 where it is available, the baseline
// elsewhere (or the one force_lanes_target set).
LanesTarget lanes_target() noexcept;

// For tests: batches take `target` from now on if it is available (false,
// and no change, if not).
bool force_lanes_target(LanesTarget target) noexcept;

// The copy of a lanes function batches take, from its copy per target (null
// where the build has none).
template <class Function>
Function* lanes_function(Function* baseline, std::type_identity_t<Function>* avx2) noexcept {
  return avx2 != nullptr && lanes_target() == LanesTarget::avx2 ? avx2 : baseline;
}

}  // namespace structural::detail
