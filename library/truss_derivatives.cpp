// The truss's double-precision instance with its first derivatives: the
// model's one template (truss/analysis_formulas.hpp) over forward-mode dual
// numbers of the 21 design values, whose value part is the double instance.
// A tube's inner radius is the root of its buckling equation solved in double
// precision, its partials those of the equation at the root.
#include <structural/truss.hpp>

#include "library/batch.hpp"
#include "library/fp_environment.hpp"
#include "library/truss_outputs.hpp"
#include "scalar/dual.hpp"
#include "truss/analysis_formulas.hpp"
#include "truss/statik.hpp"

#include <array>
#include <cstdint>

namespace structural::truss {
namespace {

// The 21 partials in 22 lanes, the last always zero: whole pairs of doubles,
// as SSE2 and Advanced SIMD take them (measured about 15% faster than 21).
constexpr int LANES = DESIGN_VALUES + 1;
using Dual = structural::detail::Dual<LANES>;
using structural::detail::split;

// The design value `index` of weight.inp's order.
Dual value(double v, int index) { return structural::detail::variable<LANES>(v, index); }

using Outputs = detail::Outputs<Dual>;

Derivatives derivatives_one(const DesignD& design) noexcept {
  BasicDesign<Dual> d;
  for (int k = 0; k < DESIGN_NODES_COUNT; ++k)
    d.nodes[k] = {value(design.nodes[k].x, 2 * k), value(design.nodes[k].y, 2 * k + 1)};
  d.panel_length = value(design.panel_length, 2 * DESIGN_NODES_COUNT);
  d.height = value(design.height, 2 * DESIGN_NODES_COUNT + 1);
  for (int m = 0; m < LOADS; ++m) d.loads[m] = value(design.loads[m], 2 * DESIGN_NODES_COUNT + 2 + m);

  detail::BasicStatikBlock<Dual> STATIK;
  detail::sinit_statik(STATIK, d);
  Outputs out;
  detail::smain_statik(STATIK, d, out);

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

}  // namespace

Derivatives derivatives(const DesignD& design) noexcept {
  structural::detail::StandardFloatingPoint environment;
  return derivatives_one(design);
}

void derivatives(std::span<const DesignD> designs, std::span<Derivatives> results, unsigned threads) {
  structural::detail::evaluate_batch("structural::truss::derivatives", designs, results, threads,
                                      structural::detail::ItemCost{7800.0}, derivatives_one);
}

}  // namespace structural::truss
