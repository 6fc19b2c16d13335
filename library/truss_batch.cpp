// The truss model's batch form: every design through the single form's
// evaluation, the batch shared out among the threads in chunks.
#include <structural/truss.hpp>

#include "library/batch.hpp"
#include "library/evaluate_one.hpp"
#include "library/lanes_target.hpp"
#include "library/truss_batch_lanes.hpp"

namespace structural::truss {

void evaluate(std::span<const Design> designs, std::span<Result> results, unsigned threads) {
  structural::detail::evaluate_batch("structural::truss::evaluate", designs, results, threads,
                                      structural::detail::ItemCost{1500.0}, detail::evaluate_one);
}

void detail::evaluate_in_lanes(const Design* designs, Result* results, std::size_t begin, std::size_t end) {
  structural::detail::lanes_function(&baseline::evaluate_in_lanes,
                                     STRUCTURAL_LANES_AVX2_OR_NULL(avx2::evaluate_in_lanes))(designs, results, begin,
                                                                                             end);
}

}  // namespace structural::truss
