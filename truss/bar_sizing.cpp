// Sizing of one bar as a solid rod or a thin-walled tube, and its weight.
#include "truss/bar_sizing.hpp"

#include <cmath>

namespace truss {

namespace {

// Rounds a double-precision expression to the single precision it is stored in.
float stored(double x) { return static_cast<float>(x); }

// Material and section constants, each the single-precision value the sizing
// rounds against.
constexpr float SIGMA = 1.427e8f;      // allowable stress
constexpr float E = 2.1e11f;           // elastic modulus (210000003072)
using sizing::PI;
using sizing::T;
using sizing::T2;
constexpr float PI3 = 31.006279f;      // single-precision cube of PI, buckling
constexpr float T4 = 1.0000002e-12f;   // single-precision fourth power of T
constexpr float TUBE_START = 0.2f;     // first guess of a tube's inner radius
constexpr float TOLERANCE = 1e-12f;    // residual that ends the tube iteration
constexpr int MAX_UPDATES = 25;

static_assert(PI3 == static_cast<float>(double(PI) * double(PI) * double(PI)));
static_assert(T2 == static_cast<float>(double(T) * double(T)));
static_assert(T4 == static_cast<float>(double(T2) * double(T2)));

// Inner radius a of a tube with (a + t)^4 - a^4 = g, by Newton's method from
// a = 0.2. The outer and inner powers are kept in double so the difference of
// two nearly equal fourth powers keeps its digits; the residual and slope are
// stored. The test is signed: from the start above the root the residual
// falls towards 0 from above. Without convergence the 25th update is used,
// and settled says so.
float tube_radius_for_buckling(float g, bool& settled) {
  float a = TUBE_START;
  for (int update = 0; update < MAX_UPDATES; ++update) {
    const double m = double(a) + double(T);
    const double m2 = m * m;
    const double a2 = double(a) * double(a);
    const float residual = stored(((m2 * m2) - (a2 * a2)) - double(g));
    if (residual < TOLERANCE) return a;
    const float d = stored(((m * m2) * 4.0) - ((double(a) * a2) * 4.0));
    a = stored(double(a) - double(residual) / double(d));
  }
  settled = false;
  return a;
}

}  // namespace

BarSize size_bar(const float& FORCE, const float& LENGTH) {
  const float F = FORCE;
  const float L = LENGTH;
  BarSize size;

  if (F < 0.0f) {
    // Tension: a solid rod carrying the force at the allowable stress.
    size.r = stored(std::sqrt(double(-F) / double(PI) / double(SIGMA)));
    return size;
  }
  // Compression (also zero and not-a-number). Stress check: q is the
  // required area over pi; a rod up to the area of the tube wall alone,
  // a tube of wall t beyond it.
  const float q = stored(double(F) / double(PI) / double(SIGMA));
  const bool stress_solid = q < T2;
  const float rs = stress_solid ? stored(std::sqrt(double(q)))
                                : stored((double(q) - double(T2)) * 0.5 / double(T));

  // Buckling check: g is what (outer radius)^4 - (inner radius)^4 must reach
  // for the Euler load of the pin-ended bar to equal F.
  const float g =
      stored(double(L) * double(F) * double(L) * 4.0 / double(PI3) / double(E));
  const bool buckling_solid = g <= T4;
  const float rb = buckling_solid ? stored(std::pow(double(g), 0.25))
                                  : tube_radius_for_buckling(g, size.settled);

  // Either check asking for a tube makes the bar a tube; where both give the
  // same kind, the larger radius governs.
  size.solid = stress_solid && buckling_solid;
  if (stress_solid == buckling_solid) {
    size.r = (rs < rb) ? rb : rs;
  } else {
    size.r = stress_solid ? rb : rs;
  }
  return size;
}

void SBARWGT2(float& BAR_WEIGHT, const float& FORCE, const float& LENGTH, float& RADIUS) {
  finish_bar(size_bar(FORCE, LENGTH), LENGTH, BAR_WEIGHT, RADIUS);
}

}  // namespace truss
