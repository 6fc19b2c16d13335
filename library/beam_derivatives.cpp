// The beam's double-precision instance and its exact first derivatives. The
// values are the model's one template (beam/beam_model.hpp) over double; the
// derivatives are the closed form of the same formulas, which costs a
// fraction of carrying ten partials through every operation (dual numbers
// through the template, which the tests compare with this, cost about four
// beam evaluations, the closed form about one).
//
// With I_k = h_k^3 w_k / 12, the stress of segment k, s_k = M_k h_k / (2 I_k),
// the tip deflection D = sum_k c_k / I_k (c_k the deflection term of segment k
// plus 100 times the slope terms of the segments it carries, P C_k / E each),
// and the volume V = 100 sum_k w_k h_k:
//   ds_k/dh_k = -2 s_k / h_k      ds_k/dw_k = -s_k / w_k
//   dD/dh_k   = -3 c_k / (I_k h_k) dD/dw_k  = -c_k / (I_k w_k)
//   dV/dh_k   = 100 w_k           dV/dw_k   = 100 h_k
// and the bounds' constant slopes.
#include <structural/beam.hpp>

#include "beam/beam_formulas.hpp"
#include "library/batch.hpp"
#include "library/fp_environment.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace structural::beam {
namespace {

// c_k of the tip deflection: the deflection term of segment k and the slope
// term of segment k carried over the length of each segment beyond it, both
// divided by I_k in the model.
double deflection_term(int k) {
  const detail::BeamConstants& c = detail::STANDARD_BEAM;
  const double pe = double(c.TIP_LOAD) / double(c.MODULUS);
  double term = pe * double(detail::DEFLECTION_COEFF[k]);
  if (k < SEGMENTS - 1)
    term += pe * double(detail::SLOPE_COEFF[k]) * double(SEGMENT_LENGTH) * double(SEGMENTS - 1 - k);
  return term;
}

// The partials of segment k's stress ratio and of its share of the tip
// deflection ratio, by its height and width, over double or over a pair of
// doubles (two segments in the lanes of one vector register, each lane the
// same operations in the same order as a double).
template <class T>
struct SegmentPartials {
  T stress_h, stress_w, deflection_h, deflection_w;
};

template <class T>
SegmentPartials<T> segment_partials(T hk, T wk, T moment, T deflection_term) {
  const double allowable_stress = detail::STANDARD_BEAM.ALLOW_STRESS;
  const double allowable_deflection = detail::STANDARD_BEAM.ALLOW_DEFLECTION;
  const T inertia = (((hk * hk) * hk) * wk) / 12.0;
  const T stress_ratio = ((moment * 0.5) * hk) / inertia / allowable_stress;
  const T deflection = deflection_term / inertia / allowable_deflection;
  return {-2.0 * stress_ratio / hk, -stress_ratio / wk, -3.0 * deflection / hk, -deflection / wk};
}

using Pair = double __attribute__((vector_size(2 * sizeof(double))));

double moment(int k) { return double(detail::STANDARD_BEAM.TIP_LOAD) * double(detail::ARM[k]); }

// The members of r that vary with the design: the values, the volume's
// partials, and the constraints' 40 partials that are not always zero (a
// stress by its segment's height and width, the tip deflection by every
// value).
void design_dependent_into(const DesignD& design, Derivatives& r) noexcept {
  detail::evaluate_beam<double>(design.heights, design.widths, detail::STANDARD_BEAM, r.volume, r.constraints);
  const double length = SEGMENT_LENGTH;
  const std::array<double, SEGMENTS>& h = design.heights;
  const std::array<double, SEGMENTS>& w = design.widths;
  static_assert(SEGMENTS == 5);
  for (int k = 0; k < 4; k += 2) {
    const SegmentPartials<Pair> p = segment_partials(Pair{h[k], h[k + 1]}, Pair{w[k], w[k + 1]},
                                                     Pair{moment(k), moment(k + 1)},
                                                     Pair{deflection_term(k), deflection_term(k + 1)});
    for (int lane = 0; lane < 2; ++lane) {
      r.d_constraints[k + lane][k + lane] = p.stress_h[lane];
      r.d_constraints[k + lane][SEGMENTS + k + lane] = p.stress_w[lane];
      r.d_constraints[5][k + lane] = p.deflection_h[lane];
      r.d_constraints[5][SEGMENTS + k + lane] = p.deflection_w[lane];
    }
  }
  const SegmentPartials<double> last = segment_partials(h[4], w[4], moment(4), deflection_term(4));
  r.d_constraints[4][4] = last.stress_h;
  r.d_constraints[4][SEGMENTS + 4] = last.stress_w;
  r.d_constraints[5][4] = last.deflection_h;
  r.d_constraints[5][SEGMENTS + 4] = last.deflection_w;
  for (int k = 0; k < SEGMENTS; ++k) {
    r.d_volume[k] = w[k] * length;
    r.d_volume[SEGMENTS + k] = h[k] * length;
  }
}

// The members of r that are the same for every design: the zeros of the
// stresses' rows and the bounds' constant rows.
void design_independent_into(Derivatives& r) noexcept {
  // Row `row`: `dh` in height k's column, `dw` in width k's, zero elsewhere
  // (`diagonal` false: those two left as they are). (A copy of the constant
  // rows from a table compiles to a string move, which costs more here than
  // these stores.)
  auto row = [&r](int row, int k, bool diagonal, double dh, double dw) {
    std::array<double, DESIGN_VALUES>& out = r.d_constraints[row];
    for (int j = 0; j < SEGMENTS; ++j)
      if (j != k) out[j] = 0.0;
    for (int j = 0; j < SEGMENTS; ++j)
      if (j != k) out[SEGMENTS + j] = 0.0;
    if (diagonal) {
      out[k] = dh;
      out[SEGMENTS + k] = dw;
    }
  };
  for (int k = 0; k < SEGMENTS; ++k) row(k, k, false, 0.0, 0.0);      // stresses
  for (int k = 0; k < SEGMENTS; ++k) row(6 + k, k, true, 1.0, -20.0);  // height at most 20 widths
  for (int k = 0; k < SEGMENTS; ++k) row(11 + k, k, true, 0.0, -1.0);  // width at least 1
  for (int k = 0; k < SEGMENTS; ++k) row(16 + k, k, true, -1.0, 0.0);  // height at least 5
}

// Writes every member of r once, straight into the caller's record: the 170
// zero partials where they fall among the 40 others, not a zero fill of the
// whole 1.9 KB record that the partials then overwrite.
void derivatives_into(const DesignD& design, Derivatives& r) noexcept {
  design_dependent_into(design, r);
  design_independent_into(r);
}

// A batch whose records outgrow the caches (a record is 1.9 KB, of which
// the partials' zeros are most) is bound by writing them to memory, and a
// plain store first reads each cache line it writes. Such a batch builds
// each record in a local one and streams it out with non-temporal stores,
// which write whole lines without reading them: about half the memory
// traffic. A batch that fits in the caches keeps its records there, as its
// caller reads them next.
constexpr std::size_t STREAMED_BATCH_BYTES = std::size_t(4) << 20;

#if defined(__SSE2__)
constexpr bool CAN_STREAM = true;
static_assert(sizeof(Derivatives) % 16 == 0 && sizeof(Derivatives) % sizeof(double) == 0);

void stream_record(const Derivatives& from, Derivatives& to) noexcept {
  const double* source = reinterpret_cast<const double*>(&from);
  double* target = reinterpret_cast<double*>(&to);
#pragma GCC unroll 121
  for (std::size_t i = 0; i < sizeof(Derivatives) / sizeof(double); i += 2)
    _mm_stream_pd(target + i, _mm_load_pd(source + i));
}

// The records of designs into results, streamed. The local record keeps the
// members that are the same for every design from one to the next.
void derivatives_streamed(std::span<const DesignD> designs, std::span<Derivatives> results) noexcept {
  alignas(16) Derivatives local;
  design_independent_into(local);
  for (std::size_t i = 0; i < designs.size(); ++i) {
    design_dependent_into(designs[i], local);
    stream_record(local, results[i]);
  }
  // The records are in memory before the chunk counts as done.
  _mm_sfence();
}
#else
constexpr bool CAN_STREAM = false;
void derivatives_streamed(std::span<const DesignD>, std::span<Derivatives>) noexcept {}
#endif

// Whether results, records of 16-byte alignment, are worth streaming.
bool stream(std::span<Derivatives> results) {
  return CAN_STREAM && results.size_bytes() >= STREAMED_BATCH_BYTES &&
         reinterpret_cast<std::uintptr_t>(results.data()) % 16 == 0;
}

}  // namespace

Derivatives derivatives(const DesignD& design) noexcept {
  structural::detail::StandardFloatingPoint environment;
  Derivatives r;
  derivatives_into(design, r);
  return r;
}

void derivatives(std::span<const DesignD> designs, std::span<Derivatives> results, unsigned threads) {
  structural::detail::check_sizes("structural::beam::derivatives", designs.size(), results.size());
  const bool streamed = stream(results);
  structural::detail::for_each_chunk(designs.size(), threads, structural::detail::ItemCost{70.0},
                                     [&](std::size_t begin, std::size_t end) {
                                       if (streamed) {
                                         derivatives_streamed(designs.subspan(begin, end - begin),
                                                              results.subspan(begin, end - begin));
                                       } else {
                                         for (std::size_t i = begin; i < end; ++i) derivatives_into(designs[i], results[i]);
                                       }
                                     });
}

}  // namespace structural::beam
