// The truss's derivatives: one design, and a batch of designs one after
// another, each through the copy of derivatives_one for the batches' target
// (library/truss_derivatives_one.hpp).
#include <structural/truss.hpp>

#include "library/batch.hpp"
#include "library/fp_environment.hpp"
#include "library/truss_derivatives_one.hpp"

namespace structural::truss {
namespace {

using One = Derivatives(const DesignD&) noexcept;

One* derivatives_copy() noexcept {
  return structural::detail::lanes_function(&detail::baseline::derivatives_one,
                                            STRUCTURAL_DERIVATIVES_AVX2_OR_NULL(detail::avx2::derivatives_one));
}

}  // namespace

Derivatives derivatives(const DesignD& design) noexcept {
  structural::detail::StandardFloatingPoint environment;
  return derivatives_copy()(design);
}

void derivatives(std::span<const DesignD> designs, std::span<Derivatives> results, unsigned threads) {
  One* const one = derivatives_copy();
  structural::detail::evaluate_batch("structural::truss::derivatives", designs, results, threads,
                                      structural::detail::ItemCost{6000.0}, one);
}

}  // namespace structural::truss
