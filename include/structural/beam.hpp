#pragma once
// The stepped cantilever beam of stepspan, as a library.
//
// Five rectangular segments of length 100, numbered from the clamped end, and
// a tip load of 50000 at the free end of segment 5, in one consistent unit
// system (modulus 2.0e8, allowable bending stress 14000, allowable tip
// deflection 0.5). evaluate() gives exactly the values stepspan writes to
// BeamOut.txt for the same heights and widths: the same single-precision
// bits, on every build of the library.
//
// No arithmetic happens in this header: every value is computed inside the
// compiled library, whatever floating-point flags the caller is built with.
#include <array>
#include <concepts>
#include <cstddef>
#include <span>

namespace structural::beam {

inline constexpr int SEGMENTS = 5;
inline constexpr int CONSTRAINTS = 21;

// The model's constants, as the program uses them.
inline constexpr float SEGMENT_LENGTH = 100.0f;
inline constexpr float TIP_LOAD = 50000.0f;
inline constexpr float MODULUS = 2.0e8f;
inline constexpr float ALLOWABLE_STRESS = 14000.0f;
inline constexpr float ALLOWABLE_DEFLECTION = 0.5f;

// One design: segment heights and widths, segment 1 at the clamped end.
// Design (single precision) is what stepspan reads and evaluate() takes;
// DesignD (double precision) is what derivatives() takes, so that an
// optimiser's double-precision vector is used as given. A Design converts to
// a DesignD exactly.
template <class T>
struct BasicDesign {
  std::array<T, SEGMENTS> heights{};
  std::array<T, SEGMENTS> widths{};

  template <class U>
    requires std::same_as<T, float> && std::same_as<U, double>
  operator BasicDesign<U>() const noexcept {
    BasicDesign<U> wide;
    for (int k = 0; k < SEGMENTS; ++k) {
      wide.heights[k] = heights[k];
      wide.widths[k] = widths[k];
    }
    return wide;
  }
};
using Design = BasicDesign<float>;
using DesignD = BasicDesign<double>;

// What stepspan writes to BeamOut.txt. A constraint value is zero or negative
// when its limit is met.
//   constraints[0..4]   bending stress of segments 1-5 over the allowable
//                       stress, minus 1 (normalised)
//   constraints[5]      tip deflection over the allowable deflection, minus 1
//                       (normalised)
//   constraints[6..10]  height - 20 x width of segments 1-5 (length units):
//                       a segment at most 20 times as high as it is wide
//   constraints[11..15] 1 - width of segments 1-5 (length units)
//   constraints[16..20] 5 - height of segments 1-5 (length units)
struct Result {
  float volume;  // sum of width x height x 100 over the five segments
  std::array<float, CONSTRAINTS> constraints;
};

// Evaluates one design. Never fails: zero, negative, infinite and NaN sizes
// give the values the arithmetic gives, as in the program.
Result evaluate(const Design& design) noexcept;

// Evaluates designs[i] into results[i] for every i, on `threads` threads
// (0: one per core, structural::cores() in <structural/threads.hpp>; a
// batch too small to gain from more runs on fewer, the smallest on the
// caller's thread alone). The same bits as the single form, whatever the
// thread count. Throws std::invalid_argument, before any work, when the spans
// differ in size. A thread the system will not start is done without: the
// batch runs on those that did, the caller's at the least.
void evaluate(std::span<const Design> designs, std::span<Result> results, unsigned threads = 1);

// The model in double precision and its exact first derivatives. volume and
// constraints are those of evaluate() computed by the same formulas in the
// same order without rounding to single precision (they agree with
// evaluate()'s to its rounding); d_volume[j] and d_constraints[i][j] are
// their partial derivatives with respect to design value j: heights 1-5
// (j = 0..4), then widths 1-5 (j = 5..9).
inline constexpr int DESIGN_VALUES = 2 * SEGMENTS;
struct Derivatives {
  double volume;
  std::array<double, CONSTRAINTS> constraints;
  std::array<double, DESIGN_VALUES> d_volume;
  std::array<std::array<double, DESIGN_VALUES>, CONSTRAINTS> d_constraints;
};

// The double-precision values and derivatives of one design. Never fails:
// zero and negative sizes give the infinities and NaNs the arithmetic gives.
Derivatives derivatives(const DesignD& design) noexcept;

// derivatives() of designs[i] into results[i] for every i, on `threads`
// threads (0: one per core), as the batch form of evaluate(): the same bits
// whatever the thread count, std::invalid_argument when the spans differ in
// size; threads that cannot start are done without, as there.
void derivatives(std::span<const DesignD> designs, std::span<Derivatives> results, unsigned threads = 1);

// How many designs make a thread of a batch worth starting: about a
// millisecond of one thread's work (an evaluation takes some 70 ns, its
// derivatives about twice that). A caller choosing the thread count gives
// each thread at least this many; the Python package does.
inline constexpr std::size_t DESIGNS_PER_THREAD = 16384;
inline constexpr std::size_t DERIVATIVES_PER_THREAD = 8192;

}  // namespace structural::beam
