// The truss model's batch form: the designs in groups of several, one per
// lane of a vector register, through the model's own template (every lane
// the single form's bits), the batch shared out among the threads in chunks.
#include <structural/truss.hpp>

#include "library/batch.hpp"
#include "library/lanes_target.hpp"
#include "library/truss_batch_lanes.hpp"

namespace structural::truss {

void evaluate(std::span<const Design> designs, std::span<Result> results, unsigned threads) {
  structural::detail::check_sizes("structural::truss::evaluate", designs.size(), results.size());
  // A design in lanes on one thread of the 15-core x86-64 machine bench/run
  // measures, with its other cores busy: 2.2 to 3 us. (At 1.1 us a batch of
  // 480 designs took 5 threads and 1.38 times as long as on the 11 it takes
  // now.)
  structural::detail::for_each_chunk(designs.size(), threads, structural::detail::ItemCost{2300.0},
                                     [&](std::size_t begin, std::size_t end) {
                                       detail::evaluate_in_lanes(designs.data(), results.data(), begin, end);
                                     });
}

void detail::evaluate_in_lanes(const Design* designs, Result* results, std::size_t begin, std::size_t end) {
  structural::detail::lanes_function(&baseline::evaluate_in_lanes,
                                     STRUCTURAL_LANES_AVX2_OR_NULL(avx2::evaluate_in_lanes))(designs, results, begin,
                                                                                             end);
}

}  // namespace structural::truss
