#include "beam/beam_model.hpp"

namespace beam {

void EVALUATE_BEAM(std::span<const float, SEGMENTS> HEIGHT, std::span<const float, SEGMENTS> WIDTH,
                   const BeamConstants& constants, float& VOLUME,
                   std::span<float, NUM_CONSTRAINTS> CONSTRAINTS) {
  model::evaluate_beam<float>(HEIGHT, WIDTH, constants, VOLUME, CONSTRAINTS);
}

}  // namespace beam
