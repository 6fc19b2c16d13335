#include "beam/beam_model.hpp"

namespace structural::beam::detail {
namespace {

// Every formula is evaluated in double from single-precision operands and
// rounded once, here, when its result is stored.
float stored(double x) { return static_cast<float>(x); }
double d(float x) { return static_cast<double>(x); }

// Moment arm of each segment's clamped-side end from the load.
constexpr float ARM[SEGMENTS] = {500.0f, 400.0f, 300.0f, 200.0f, 100.0f};
// Integral of the moment arm over each of segments 1 to 4 (slope terms).
constexpr float SLOPE_COEFF[SEGMENTS - 1] = {45000.0f, 35000.0f, 25000.0f, 15000.0f};
// Deflection terms of each segment: whole numbers, as the model defines them.
constexpr float DEFLECTION_COEFF[SEGMENTS] = {2333333.0f, 1833333.0f, 1333333.0f, 833333.0f, 333333.0f};

}  // namespace

void EVALUATE_BEAM(std::span<const float, SEGMENTS> HEIGHT, std::span<const float, SEGMENTS> WIDTH,
                   const BeamConstants& constants, float& VOLUME,
                   std::span<float, beam::CONSTRAINTS> CONSTRAINTS) {
  const float P = constants.TIP_LOAD;
  const float E = constants.MODULUS;
  float INERTIA[SEGMENTS];
  float SLOPE[SEGMENTS - 1];
  float DEFLECTION[SEGMENTS];
  float MOMENT[SEGMENTS];
  float STRESS[SEGMENTS];

  for (int k = 0; k < SEGMENTS; ++k)
    INERTIA[k] = stored((((d(HEIGHT[k]) * d(HEIGHT[k])) * d(HEIGHT[k])) * d(WIDTH[k])) / d(12.0f));

  // Slopes and deflections build up from the clamped end, where both are 0.
  SLOPE[0] = stored(((d(P) * d(SLOPE_COEFF[0])) / d(E)) / d(INERTIA[0]));
  for (int k = 1; k < SEGMENTS - 1; ++k)
    SLOPE[k] = stored((((d(P) * d(SLOPE_COEFF[k])) / d(E)) / d(INERTIA[k])) + d(SLOPE[k - 1]));

  DEFLECTION[0] = stored(((d(P) * d(DEFLECTION_COEFF[0])) / d(E)) / d(INERTIA[0]));
  for (int k = 1; k < SEGMENTS; ++k) {
    // The slope at the start of segment k carried over the segment's length.
    DEFLECTION[k] = stored(((((d(P) * d(DEFLECTION_COEFF[k])) / d(E)) / d(INERTIA[k])) +
                            (d(SLOPE[k - 1]) * d(SEGMENT_LENGTH))) +
                           d(DEFLECTION[k - 1]));
  }

  for (int k = 0; k < SEGMENTS; ++k) MOMENT[k] = stored(d(P) * d(ARM[k]));
  for (int k = 0; k < SEGMENTS; ++k)
    STRESS[k] = stored(((d(MOMENT[k]) * d(0.5f)) * d(HEIGHT[k])) / d(INERTIA[k]));

  // One formula: the partial sums are not rounded.
  VOLUME = stored((((((d(WIDTH[0]) * d(HEIGHT[0])) + (d(WIDTH[1]) * d(HEIGHT[1]))) +
                     (d(WIDTH[2]) * d(HEIGHT[2]))) +
                    (d(WIDTH[3]) * d(HEIGHT[3]))) +
                   (d(WIDTH[4]) * d(HEIGHT[4]))) *
                  d(SEGMENT_LENGTH));

  for (int k = 0; k < SEGMENTS; ++k)
    CONSTRAINTS[k] = stored((d(STRESS[k]) / d(constants.ALLOW_STRESS)) - d(1.0f));
  CONSTRAINTS[5] = stored((d(DEFLECTION[4]) / d(constants.ALLOW_DEFLECTION)) - d(1.0f));
  for (int k = 0; k < SEGMENTS; ++k) {
    CONSTRAINTS[6 + k] = stored(d(HEIGHT[k]) - (d(WIDTH[k]) * d(20.0f)));   // height at most 20 widths
    CONSTRAINTS[11 + k] = stored(d(1.0f) - d(WIDTH[k]));                    // width at least 1
    CONSTRAINTS[16 + k] = stored(d(5.0f) - d(HEIGHT[k]));                   // height at least 5
  }
}

}  // namespace structural::beam::detail
