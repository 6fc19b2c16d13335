#include "beam/beam_formulas.hpp"

namespace structural::beam::detail {

void EVALUATE_BEAM(std::span<const float, SEGMENTS> HEIGHT, std::span<const float, SEGMENTS> WIDTH,
                   const BeamConstants& constants, float& VOLUME,
                   std::span<float, NUM_CONSTRAINTS> CONSTRAINTS) {
  evaluate_beam<float>(HEIGHT, WIDTH, constants, VOLUME, CONSTRAINTS);
}

}  // namespace structural::beam::detail
