// The beam's batch in groups of BEAM_LANES designs, one design per lane of a
// float pack through the model's one template (beam/beam_formulas.hpp).
// Compiled for each target of library/lanes_target.hpp.
#include "library/beam_batch_lanes.hpp"

#include <cstddef>
#include <span>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "beam/beam_formulas.hpp"
#include "library/evaluate_one.hpp"
#include "library/pack.hpp"

namespace structural::beam::detail {
namespace STRUCTURAL_LANES_TARGET {

// Designs a group holds: two pairs of lanes, twice the independent work in
// flight of one pair (a design's formulas are long chains of divisions,
// conversions and sums), and rows of four for the moves in and out.
inline constexpr int BEAM_LANES = 2 * structural::detail::pack::LANES;

// A design's values and a result's, each one row of floats: heights then
// widths; volume then constraints.
static_assert(sizeof(Design) == 2 * SEGMENTS * sizeof(float) && offsetof(Design, widths) == SEGMENTS * sizeof(float));
static_assert(sizeof(Result) == (1 + CONSTRAINTS) * sizeof(float) && offsetof(Result, constraints) == sizeof(float));
inline constexpr int DESIGN_VALUES = 2 * SEGMENTS;
inline constexpr int RESULT_VALUES = 1 + CONSTRAINTS;

using Pack = structural::detail::pack::BasicFloatPack<BEAM_LANES>;

// The values of designs[0 .. BEAM_LANES) into packs, design l in lane l:
// heights, then widths.
static void gather_designs(const Design* designs, Pack (&values)[DESIGN_VALUES]) {
#if defined(__SSE2__)
  if constexpr (BEAM_LANES == 4) {
    // Each design's ten floats as rows of four, four and two, the rows of the
    // four designs transposed into packs.
    __m128 a[4], b[4], c[4];
    for (int l = 0; l < 4; ++l) {
      const float* row = reinterpret_cast<const float*>(designs + l);
      a[l] = _mm_loadu_ps(row);
      b[l] = _mm_loadu_ps(row + 4);
      c[l] = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(row + 8)));
    }
    _MM_TRANSPOSE4_PS(a[0], a[1], a[2], a[3]);
    _MM_TRANSPOSE4_PS(b[0], b[1], b[2], b[3]);
    const __m128 low = _mm_unpacklo_ps(c[0], c[1]), high = _mm_unpacklo_ps(c[2], c[3]);
    const __m128 rows[DESIGN_VALUES] = {a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3],
                                        _mm_movelh_ps(low, high), _mm_movehl_ps(high, low)};
    for (int k = 0; k < DESIGN_VALUES; ++k) values[k] = Pack(Pack::Floats(rows[k]));
    return;
  }
#endif
  for (int k = 0; k < DESIGN_VALUES; ++k) {
    Pack::Floats v{};
    for (int l = 0; l < BEAM_LANES; ++l) v[l] = k < SEGMENTS ? designs[l].heights[k] : designs[l].widths[k - SEGMENTS];
    values[k] = Pack(v);
  }
}

// Packs of results into results[0 .. BEAM_LANES), lane l into result l:
// volume, then constraints.
static void scatter_results(const Pack (&values)[RESULT_VALUES], Result* results) {
#if defined(__SSE2__)
  if constexpr (BEAM_LANES == 4) {
    // Blocks of four values transposed into rows of each result, the last
    // two as pairs.
    float* rows[4];
    for (int l = 0; l < 4; ++l) rows[l] = reinterpret_cast<float*>(results + l);
    int k = 0;
    for (; k + 4 <= RESULT_VALUES; k += 4) {
      __m128 a = __m128(values[k].v), b = __m128(values[k + 1].v), c = __m128(values[k + 2].v),
             e = __m128(values[k + 3].v);
      _MM_TRANSPOSE4_PS(a, b, c, e);
      _mm_storeu_ps(rows[0] + k, a);
      _mm_storeu_ps(rows[1] + k, b);
      _mm_storeu_ps(rows[2] + k, c);
      _mm_storeu_ps(rows[3] + k, e);
    }
    static_assert(RESULT_VALUES % 4 == 2);
    const __m128 low = _mm_unpacklo_ps(__m128(values[k].v), __m128(values[k + 1].v));
    const __m128 high = _mm_unpackhi_ps(__m128(values[k].v), __m128(values[k + 1].v));
    _mm_storel_pi(reinterpret_cast<__m64*>(rows[0] + k), low);
    _mm_storeh_pi(reinterpret_cast<__m64*>(rows[1] + k), low);
    _mm_storel_pi(reinterpret_cast<__m64*>(rows[2] + k), high);
    _mm_storeh_pi(reinterpret_cast<__m64*>(rows[3] + k), high);
    return;
  }
#endif
  for (int l = 0; l < BEAM_LANES; ++l) {
    results[l].volume = values[0].v[l];
    for (int c = 0; c < CONSTRAINTS; ++c) results[l].constraints[c] = values[1 + c].v[l];
  }
}

// Designs [begin, end) into results, BEAM_LANES at a time; a design with a
// NaN among its values, and the designs of a last short group, through the
// single form. Where two NaNs meet in an operation the one the result
// carries depends on the operand order the compiler chose for the single
// form; without NaN inputs every NaN an operation makes is the same default
// NaN, so the lanes give the single form's bits whatever the order.
[[gnu::flatten]] void evaluate_in_lanes(const Design* designs, Result* results, std::size_t begin, std::size_t end) {
  std::size_t i = begin;
  for (; i + BEAM_LANES <= end; i += BEAM_LANES) {
    Pack values[DESIGN_VALUES], outputs[RESULT_VALUES];
    gather_designs(designs + i, values);
    Pack::FloatMask nan{};
    for (const Pack& v : values) nan |= nan_lanes(v);
    evaluate_beam<Pack>(std::span<const Pack, SEGMENTS>(values, SEGMENTS),
                        std::span<const Pack, SEGMENTS>(values + SEGMENTS, SEGMENTS), STANDARD_BEAM, outputs[0],
                        std::span<Pack, CONSTRAINTS>(outputs + 1, CONSTRAINTS));
    scatter_results(outputs, results + i);
    for (int l = 0; l < BEAM_LANES; ++l)
      if (nan[l] != 0) results[i + l] = evaluate_one(designs[i + l]);
  }
  for (; i < end; ++i) results[i] = evaluate_one(designs[i]);
}

}  // namespace STRUCTURAL_LANES_TARGET
}  // namespace structural::beam::detail
