// The truss model's batch form: every design through the single form's
// evaluation, the batch shared out among the threads in chunks.
#include <structural/truss.hpp>

#include "library/batch.hpp"
#include "library/evaluate_one.hpp"

namespace structural::truss {

void evaluate(std::span<const Design> designs, std::span<Result> results, unsigned threads) {
  structural::detail::evaluate_batch("structural::truss::evaluate", designs, results, threads,
                                      structural::detail::ItemCost{1500.0}, detail::evaluate_one);
}

}  // namespace structural::truss
