// Sizing of the bars as solid rods or thin-walled tubes, and their weights.
#include "truss/bar_sizing.hpp"

#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace truss {

namespace {

// Rounds a double-precision expression to the single precision it is stored in.
constexpr float stored(double x) { return static_cast<float>(x); }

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

// The tube iteration of two tubes at once, one in each lane of a pair of
// doubles: each lane makes exactly the double-precision operations of one
// tube on its own, in the same order, so that SSE2 on x86 and Advanced SIMD
// on aarch64 do both tubes in one instruction. Elsewhere the compiler makes
// the same operations one lane at a time.
using Lanes = double __attribute__((vector_size(16)));
using LaneFloats = float __attribute__((vector_size(8)));
using LaneMask = decltype(Lanes{} < Lanes{});  // all ones where true

// Each lane rounded to the single precision it is stored in, and back.
// __builtin_convertvector makes the same two conversions everywhere; the
// x86 and aarch64 forms spare the compiler's moves between them.
inline Lanes stored(Lanes x) {
#if defined(__SSE2__)
  return _mm_cvtps_pd(_mm_cvtpd_ps(x));
#elif defined(__aarch64__)
  return vcvt_f64_f32(vcvt_f32_f64(x));
#else
  return __builtin_convertvector(__builtin_convertvector(x, LaneFloats), Lanes);
#endif
}

inline bool both(LaneMask m) {
#if defined(__SSE2__)
  return _mm_movemask_pd(reinterpret_cast<__m128d>(m)) == 3;
#else
  return (m[0] & m[1]) != 0;
#endif
}

// The powers and the slope at the start a = 0.2 are the same for every tube:
// they are worked out here, at compile time, in the double-precision
// operations the iteration makes (which round to nearest, as at run time),
// so that the first step only subtracts g and divides.
constexpr double START = TUBE_START;
constexpr double START_OUTER = START + double(T);
constexpr double START_OUTER2 = START_OUTER * START_OUTER;
constexpr double START_INNER2 = START * START;
constexpr double START_POWERS = (START_OUTER2 * START_OUTER2) - (START_INNER2 * START_INNER2);
constexpr float START_SLOPE = stored(((START_OUTER * START_OUTER2) * 4.0) - ((START * START_INNER2) * 4.0));

// Inner radius a of a tube with (a + t)^4 - a^4 = g, by Newton's method from
// a = 0.2, for the two tubes in the lanes of G. The outer and inner powers
// are kept in double so the difference of two nearly equal fourth powers
// keeps its digits; the residual and slope are stored. The test is signed:
// from the start above the root the residual falls towards 0 from above.
// A lane whose residual is below the tolerance keeps its radius while the
// other lane goes on (its residual, made again from the same radius, stays
// below); without convergence the 25th update is used, and SETTLED says so.
//
// The slope (a + t)^3 * 4 - a^3 * 4 is formed as ((a + t)^3 - a^3) * 4, one
// multiplication less and the same value: scaling by 4 is exact and commutes
// with the rounding of the difference as long as nothing overflows or
// underflows. For any single-precision a (and a + t) the cubes in double lie
// between 2^-447 and 2^385 in magnitude, or are zero, infinite or NaN, so
// their difference is exact zero or at least 2^-499, far from the subnormal
// and overflow ranges of double; infinities and NaNs give NaN in both forms.
void tube_radii_pair(Lanes G, Lanes& A, LaneMask& SETTLED) {
  Lanes a = {START, START};
  Lanes residual = stored(START_POWERS - G);
  LaneMask settled = residual < double(TOLERANCE);
  if (!both(settled)) {
    a = settled ? a : stored(START - residual / double(START_SLOPE));
    for (int update = 1; update < MAX_UPDATES; ++update) {
      const Lanes m = a + double(T);
      const Lanes m2 = m * m;
      const Lanes a2 = a * a;
      residual = stored(((m2 * m2) - (a2 * a2)) - G);
      settled = residual < double(TOLERANCE);
      if (both(settled)) break;
      const Lanes d = stored(((m * m2) - (a * a2)) * 4.0);
      a = settled ? a : stored(a - residual / d);
    }
  }
  A = a;
  SETTLED = settled;
}

// What one bar's stress and buckling checks ask for, short of a tube's
// buckling iteration.
struct Checks {
  bool tension;         // a solid rod of radius rs, whatever its length
  bool stress_solid;    // the stress check asks for a rod of radius rs
  bool buckling_solid;  // the buckling check asks for a rod, else a tube
  float rs;             // radius the stress check asks for
  float g;              // what (outer radius)^4 - (inner radius)^4 must reach
};

inline Checks check_bar(float F, float L) {
  Checks c{};
  if (F < 0.0f) {
    // Tension: a solid rod carrying the force at the allowable stress.
    c.tension = true;
    c.rs = stored(std::sqrt(double(-F) / double(PI) / double(SIGMA)));
    return c;
  }
  // Compression (also zero and not-a-number). Stress check: q is the
  // required area over pi; a rod up to the area of the tube wall alone,
  // a tube of wall t beyond it.
  const float q = stored(double(F) / double(PI) / double(SIGMA));
  c.stress_solid = q < T2;
  c.rs = c.stress_solid ? stored(std::sqrt(double(q))) : stored((double(q) - double(T2)) * 0.5 / double(T));

  // Buckling check: g is what (outer radius)^4 - (inner radius)^4 must reach
  // for the Euler load of the pin-ended bar to equal F.
  c.g = stored(double(L) * double(F) * double(L) * 4.0 / double(PI3) / double(E));
  c.buckling_solid = c.g <= T4;
  return c;
}

// Whether the bar's buckling check asks for a tube, whose inner radius comes
// from the tube iteration.
bool needs_tube_iteration(const Checks& c) { return !c.tension && !c.buckling_solid; }

// The bar's size from its checks and, for a bar that needs it, the tube
// iteration's radius and whether it settled.
inline BarSize governing_size(const Checks& c, float tube_radius, bool settled) {
  if (c.tension) return BarSize{true, c.rs, true};
  const float rs = c.rs;
  const float rb = c.buckling_solid ? stored(std::pow(double(c.g), 0.25)) : tube_radius;

  // Either check asking for a tube makes the bar a tube; where both give the
  // same kind, the larger radius governs.
  BarSize size{c.stress_solid && c.buckling_solid, 0.0f, c.buckling_solid || settled};
  if (c.stress_solid == c.buckling_solid) {
    size.r = (rs < rb) ? rb : rs;
  } else {
    size.r = c.stress_solid ? rb : rs;
  }
  return size;
}

}  // namespace

void tube_radii_for_buckling(std::span<const float> G, std::span<float> RADII, std::span<bool> SETTLED) {
  const std::size_t n = G.size();
  for (std::size_t i = 0; i < n; i += 2) {
    // An odd last tube fills both lanes.
    const std::size_t j = (i + 1 < n) ? i + 1 : i;
    Lanes a;
    LaneMask settled;
    tube_radii_pair(Lanes{G[i], G[j]}, a, settled);
    RADII[i] = static_cast<float>(a[0]);
    SETTLED[i] = settled[0] != 0;
    RADII[j] = static_cast<float>(a[1]);
    SETTLED[j] = settled[1] != 0;
  }
}

BarSize size_bar(const float& FORCE, const float& LENGTH) {
  const Checks c = check_bar(FORCE, LENGTH);
  float a = 0.0f;
  bool settled = true;
  if (needs_tube_iteration(c)) tube_radii_for_buckling({&c.g, 1}, {&a, 1}, {&settled, 1});
  return governing_size(c, a, settled);
}

void size_bars(std::span<const float, NUM_BARS> FORCES, std::span<const float, NUM_BARS> LENGTHS,
               std::span<BarSize, NUM_BARS> SIZES) {
  // Every bar's checks first, then the tubes' iterations two at a time.
  Checks checks[NUM_BARS];
  float G[NUM_BARS];
  int tubes = 0;
  for (int b = 0; b < NUM_BARS; ++b) {
    checks[b] = check_bar(FORCES[b], LENGTHS[b]);
    if (needs_tube_iteration(checks[b])) G[tubes++] = checks[b].g;
  }
  float A[NUM_BARS];
  bool SETTLED[NUM_BARS];
  tube_radii_for_buckling({G, std::size_t(tubes)}, {A, std::size_t(tubes)}, {SETTLED, std::size_t(tubes)});
  int t = 0;
  for (int b = 0; b < NUM_BARS; ++b) {
    if (needs_tube_iteration(checks[b])) {
      SIZES[b] = governing_size(checks[b], A[t], SETTLED[t]);
      ++t;
    } else {
      SIZES[b] = governing_size(checks[b], 0.0f, true);
    }
  }
}

void SBARWGT2(float& BAR_WEIGHT, const float& FORCE, const float& LENGTH, float& RADIUS) {
  finish_bar(size_bar(FORCE, LENGTH), LENGTH, BAR_WEIGHT, RADIUS);
}

}  // namespace truss
