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

Derivatives derivatives_one(const DesignD& design) noexcept {
  Derivatives r{};
  detail::evaluate_beam<double>(design.heights, design.widths, detail::STANDARD_BEAM, r.volume, r.constraints);
  const double allowable_stress = detail::STANDARD_BEAM.ALLOW_STRESS;
  const double allowable_deflection = detail::STANDARD_BEAM.ALLOW_DEFLECTION;
  const double length = SEGMENT_LENGTH;
  for (int k = 0; k < SEGMENTS; ++k) {
    const int h = k;
    const int w = SEGMENTS + k;
    const double hk = design.heights[k];
    const double wk = design.widths[k];
    const double inertia = (((hk * hk) * hk) * wk) / 12.0;
    const double moment = double(detail::STANDARD_BEAM.TIP_LOAD) * double(detail::ARM[k]);
    const double stress_ratio = ((moment * 0.5) * hk) / inertia / allowable_stress;
    r.d_constraints[k][h] = -2.0 * stress_ratio / hk;
    r.d_constraints[k][w] = -stress_ratio / wk;
    const double deflection = deflection_term(k) / inertia / allowable_deflection;
    r.d_constraints[5][h] = -3.0 * deflection / hk;
    r.d_constraints[5][w] = -deflection / wk;
    r.d_constraints[6 + k][h] = 1.0;
    r.d_constraints[6 + k][w] = -20.0;
    r.d_constraints[11 + k][w] = -1.0;
    r.d_constraints[16 + k][h] = -1.0;
    r.d_volume[h] = wk * length;
    r.d_volume[w] = hk * length;
  }
  return r;
}

}  // namespace

Derivatives derivatives(const DesignD& design) noexcept {
  structural::detail::StandardFloatingPoint environment;
  return derivatives_one(design);
}

void derivatives(std::span<const DesignD> designs, std::span<Derivatives> results, unsigned threads) {
  structural::detail::evaluate_batch("structural::beam::derivatives", designs, results, threads, derivatives_one);
}

}  // namespace structural::beam
