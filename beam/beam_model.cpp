#include "beam/beam_formulas.hpp"

namespace structural::beam::detail {

// Flattened: the formulas laid out in the routine itself.
[[gnu::flatten]] void EVALUATE_BEAM(std::span<const float, SEGMENTS> HEIGHT, std::span<const float, SEGMENTS> WIDTH,
                   const BeamConstants& constants, float& VOLUME,
                   std::span<float, beam::CONSTRAINTS> CONSTRAINTS) {
  evaluate_beam<float>(HEIGHT, WIDTH, constants, VOLUME, CONSTRAINTS);
}

}  // namespace structural::beam::detail
