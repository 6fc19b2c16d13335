// The truss's double-precision instance with its first derivatives: the
// model's one template (truss/analysis_formulas.hpp) over forward-mode dual
// numbers of the 21 design values, whose value part is the double instance.
// A tube's inner radius is the root of its buckling equation solved in double
// precision, its partials those of the equation at the root.
#include "library/truss_derivatives_one.hpp"

#include "library/truss_outputs.hpp"
#include "scalar/dual.hpp"
#include "truss/analysis_formulas.hpp"
#include "truss/statik.hpp"

namespace structural::truss::detail {
namespace STRUCTURAL_LANES_TARGET {
namespace {

// The 21 partials in whole vector registers, the lanes past them always
// zero: 22 as pairs of doubles (SSE2, Advanced SIMD; measured about 15%
// faster than 21), 24 as the fours of AVX.
#if defined(__AVX__)
constexpr int LANES = DESIGN_VALUES + 3;
#else
constexpr int LANES = DESIGN_VALUES + 1;
#endif
using Dual = structural::detail::Dual<LANES>;
using structural::detail::split;

// The design value `index` of weight.inp's order.
Dual value(double v, int index) { return structural::detail::variable<LANES>(v, index); }

}  // namespace

// The AVX2 copy is flattened: the models' and Eigen's inline functions are
// inlined into it, so that no copy of one compiled for AVX2 is left for the
// baseline's callers to meet.
STRUCTURAL_DERIVATIVES_COPY Derivatives derivatives_one(const DesignD& design) noexcept {
  BasicDesign<Dual> d;
  for (int k = 0; k < DESIGN_NODES_COUNT; ++k)
    d.nodes[k] = {value(design.nodes[k].x, 2 * k), value(design.nodes[k].y, 2 * k + 1)};
  d.panel_length = value(design.panel_length, 2 * DESIGN_NODES_COUNT);
  d.height = value(design.height, 2 * DESIGN_NODES_COUNT + 1);
  for (int m = 0; m < LOADS; ++m) d.loads[m] = value(design.loads[m], 2 * DESIGN_NODES_COUNT + 2 + m);

  BasicStatikBlock<Dual> STATIK;
  sinit_statik(STATIK, d);
  Outputs<Dual> out;
  smain_statik(STATIK, d, out);

  Derivatives r;
  split(out.weight, r.weight, r.d_weight);
  for (int j = 0; j < ANGLES_COUNT; ++j) split(out.angles[j], r.angles[j], r.d_angles[j]);
  split(out.min_length, r.min_length, r.d_min_length);
  split(out.max_length, r.max_length, r.d_max_length);
  for (int b = 0; b < BARS_COUNT; ++b) {
    split(out.forces[b], r.forces[b], r.d_forces[b]);
    split(out.radii[b], r.radii[b], r.d_radii[b]);
    split(out.lengths[b], r.lengths[b], r.d_lengths[b]);
  }
  r.guards = out.guards;
  return r;
}

}  // namespace STRUCTURAL_LANES_TARGET
}  // namespace structural::truss::detail
