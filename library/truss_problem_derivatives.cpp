// The truss problem's values and Jacobian of one vector: the truss model's
// template over dual numbers of the twelve variables, then the problem's
// constraints over them (library/truss_problem_derivatives.hpp).
#include "library/truss_problem_derivatives.hpp"

#include "library/truss_outputs.hpp"
#include "scalar/dual.hpp"
#include "truss/analysis_formulas.hpp"
#include "truss/statik.hpp"

namespace structural::truss::problem::formulas {
namespace STRUCTURAL_LANES_TARGET {
namespace {

using structural::detail::split;

// The truss model's template over dual numbers of the twelve variables: the
// design nodes are the variables, the panel length, height and loads
// constants (zero partials).
using Dual = structural::detail::Dual<VARIABLES>;

using Outputs = truss::detail::Outputs<Dual>;

}  // namespace

// derivatives() of settings already checked. The AVX2 copy is flattened, as
// the lanes are: the models' and Eigen's inline functions are inlined into it.
STRUCTURAL_DERIVATIVES_COPY Derivatives derivatives_one(const Settings& settings, std::span<const double, VARIABLES> x) noexcept {
  Derivatives r;
  BasicDesign<Dual> d;
  for (int k = 0; k < DESIGN_NODES_COUNT; ++k) {
    d.nodes[k] = {structural::detail::variable<VARIABLES>(x[2 * k], 2 * k),
                  structural::detail::variable<VARIABLES>(x[2 * k + 1], 2 * k + 1)};
  }
  d.panel_length = Dual(double(settings.panel_length));
  d.height = Dual(double(settings.height));
  for (int m = 0; m < LOADS; ++m) d.loads[m] = Dual(double(settings.loads[m]));

  truss::detail::BasicStatikBlock<Dual> STATIK;
  truss::detail::sinit_statik(STATIK, d);
  Outputs out;
  truss::detail::smain_statik(STATIK, d, out);

  split(out.weight, r.objective, r.d_objective);
  const std::array<Dual, CONSTRAINTS> g = constraints_of(settings, out.node_positions, out.min_length, out.max_length);
  for (int i = 0; i < CONSTRAINTS; ++i) split(g[i], r.constraints[i], r.d_constraints[i]);
  r.guards = out.guards;
  return r;
}

}  // namespace STRUCTURAL_LANES_TARGET
}  // namespace structural::truss::problem::formulas
