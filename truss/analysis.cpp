// Force analysis of the cantilever truss by the method of sections, bar
// sizing in two passes, angles and bar-length extremes.
#include "truss/analysis.hpp"

#include <cmath>

#include "truss/bar_sizing.hpp"

namespace truss {

namespace {

// Rounds a double-precision expression to the single precision it is stored in.
float stored(double x) { return static_cast<float>(x); }

constexpr float AREA_FLOOR = 1e-8f;          // floor of Heron's squared-area term
constexpr float SIDE_FLOOR = 1e-8f;          // floor of the side an altitude stands on
constexpr float LEVER_FLOOR = 1e-6f;         // floor of a straight-chord lever arm
constexpr float TIP_FORCE_FLAT = 1.0e6f;     // bar 1 when node 3 lies on the chord
constexpr float ANGLE_PI = 3.14159f;         // the angles use this, not pi
constexpr int NUM_PANELS = 6;
constexpr int NUM_DESIGN_NODES = 6;
constexpr int NUM_ANGLES = 6;
constexpr int ANGLE_CHORD_NODES[NUM_ANGLES] = {1, 2, 4, 6, 8, 10};

// Node coordinates and loads by their 1-based numbers.
float X(int n) { return STATIK.NODE_X[n - 1]; }
float Y(int n) { return STATIK.NODE_Y[n - 1]; }
float P(int m) { return STATIK.NODE_LOADS[m - 1]; }

}  // namespace

float SHDRCK2(float& p, const float& q, const float& r) {
  const float s = stored((double(p) + double(q) + double(r)) * 0.5);
  float Q = stored((double(s) - double(r)) *
                   (((double(s) - double(p)) * double(s)) * (double(s) - double(q))));
  // A flat triangle (or rounding below zero) keeps a small positive area so
  // the lever arm, and the force divided by it, stays finite.
  if (Q < AREA_FLOOR) Q = AREA_FLOOR;
  // A bar of zero length is given a tiny length; the caller's bar length
  // keeps the raised value.
  if (p < SIDE_FLOOR) p = SIDE_FLOOR;
  return stored(std::sqrt(double(Q)) * (2.0 / double(p)));
}

void SMAIN_STATIK2(const float (&DESIGN)[DESIGN_SIZE], float& WEIGHT,
                   const float& PANEL_LENGTH, const float& TRUSS_HEIGHT,
                   float (&ANGLES)[6], float& MINDIST, float& MAXDIST,
                   float (&FORCES)[NUM_BARS], float (&RADII)[NUM_BARS],
                   float (&LENGTHS)[NUM_BARS]) {
  const float PL = PANEL_LENGTH;
  const float TH = TRUSS_HEIGHT;

  // Design node k is truss node 2k+1, scaled by the panel length and height.
  for (int k = 1; k <= NUM_DESIGN_NODES; ++k) {
    STATIK.NODE_X[2 * k] = stored(double(DESIGN[2 * k - 2]) * double(PL));
    STATIK.NODE_Y[2 * k] = stored(double(DESIGN[2 * k - 1]) * double(TH));
  }

  // Bar geometry, first end minus second end.
  float DX_TABLE[NUM_BARS];
  for (int b = 0; b < NUM_BARS; ++b) {
    const int i = STATIK.BAR_NODES[b][0];
    const int j = STATIK.BAR_NODES[b][1];
    const float dx = stored(double(X(i)) - double(X(j)));
    const float dy = stored(double(Y(i)) - double(Y(j)));
    DX_TABLE[b] = dx;
    LENGTHS[b] = stored(std::sqrt(double(dy) * double(dy) + double(dx) * double(dx)));
  }

  // 1-based views of the bar tables.
  auto DX = [&](int b) { return DX_TABLE[b - 1]; };
  auto L = [&](int b) -> float& { return LENGTHS[b - 1]; };
  float F_TABLE[NUM_BARS];
  auto F = [&](int b) -> float& { return F_TABLE[b - 1]; };

  // Tip: vertical balance of node 1 carries load 1 into bar 2, horizontal
  // balance into bar 1. Node 3 on the chord leaves bar 1 without lever arm.
  if (Y(3) == 0.0f) {
    F(1) = TIP_FORCE_FLAT;
  } else {
    F(1) = stored(double(P(1)) * double(DX(2)) / double(Y(3)) * -1.0);
  }
  {
    // Distance of node 2 from the line of bar 2.
    float h = SHDRCK2(L(2), L(3), L(1));
    if (Y(3) < 0.0f) h = -h;
    F(2) = stored(double(P(1)) * double(PL) / double(h));
  }

  // Panel k lies between the posts at nodes 2k and 2k+2; its triangle of
  // nodes 2k, 2k+1, 2k+3 is bounded by the post, the diagonal and the shaped
  // chord. Each force comes from the moment, about one node, of the loads
  // outboard of a cut, plus a force already known. Load P(k+1-v) sits at
  // node 2(k-v) (node 1 for v = k), v panel lengths outboard of node 2k.
  for (int k = 1; k <= NUM_PANELS; ++k) {
    const int post = 4 * k - 1;
    const int chord = 4 * k;
    const int diagonal = 4 * k + 1;
    const int shaped = 4 * k + 2;
    const int upper = 2 * k + 1;   // design node at the top of the post
    const int next = 2 * k + 3;    // next shaped-chord node towards the wall

    // Straight chord, moment about node 2k+3; its lever arm is that node's
    // height, floored so a node on or below the chord gives a finite force.
    float S1 = 0.0f;
    for (int v = 0; v <= k; ++v) {
      S1 = stored(double(S1) +
                  (double(v) * double(PL) + double(DX(diagonal))) * double(P(k + 1 - v)));
    }
    float d = Y(next);
    if (d < LEVER_FLOOR) d = LEVER_FLOOR;
    F(chord) = stored(double(S1) / double(d) * -1.0);

    // Shaped chord, moment about node 2k; lever arm is the distance of node
    // 2k from the shaped chord.
    float S2 = 0.0f;
    for (int n = 1; n <= k; ++n) {
      S2 = stored(double(S2) + (double(n) * double(P(k + 1 - n))) * double(PL));
    }
    {
      float h = SHDRCK2(L(shaped), L(diagonal), L(post));
      if (Y(upper) < 0.0f) h = -h;
      F(shaped) = stored(double(S2) / double(h));
    }

    // Diagonal, moment about node 2k+1, with the straight chord just found;
    // lever arm is the distance of node 2k+1 from the diagonal.
    float S3 = 0.0f;
    for (int v = 0; v <= k; ++v) {
      S3 = stored(double(S3) +
                  (double(v) * double(PL) + double(DX(post))) * double(P(k + 1 - v)));
    }
    S3 = stored(double(F(chord)) * double(Y(upper)) + double(S3));
    {
      float h = SHDRCK2(L(diagonal), L(shaped), L(post));
      if (X(next) > X(upper)) h = -h;
      F(diagonal) = stored(double(S3) / double(h) * -1.0);
    }

    // Post, moment about node 2k+3, with the straight chord of the panel
    // outboard (bar 1 for the first panel); lever arm is the distance of node
    // 2k+3 from the post.
    float S4 = 0.0f;
    for (int n = 1; n <= k; ++n) {
      S4 = stored(double(S4) +
                  (double(n) * double(PL) + double(DX(diagonal))) * double(P(k + 1 - n)));
    }
    const float Fc = (k == 1) ? F(1) : F(4 * k - 4);
    S4 = stored(double(Fc) * double(Y(next)) + double(S4));
    {
      float h = SHDRCK2(L(post), L(shaped), L(diagonal));
      if (X(next) > X(upper)) h = -h;
      F(post) = stored(double(S4) / double(h) * -1.0);
    }
  }

  // Wall post: node 15 is held in x only, so the post takes the whole load.
  {
    float S = 0.0f;
    for (int m = 1; m <= NUM_LOADS; ++m) S = stored(double(S) + double(P(m)));
    F(27) = -S;
  }

  // Sizing pass 1 finds the largest solid-rod radius R; pass 2 sizes every
  // bar again with R as reference, so no bar is thinner than 0.2 R, and adds
  // up the weights. A tube leaves the radius variable at R. The reference
  // radius only sets the lower limit a bar's radius is raised to, so each
  // bar's stress and buckling checks are made once and finished in each pass
  // against that pass's reference: the same values as sizing it twice. Pass
  // 1 looks only at the radius (its weights are never used), pass 2 at both.
  BarSize SIZES[NUM_BARS];
  for (int b = 1; b <= NUM_BARS; ++b) SIZES[b - 1] = size_bar(F(b), L(b));
  float R = 0.0f;
  for (int b = 1; b <= NUM_BARS; ++b) {
    const float reference = 0.0f;
    const float radius = SIZES[b - 1].solid ? lower_limited(SIZES[b - 1], reference) : reference;
    if (radius > R) R = radius;
  }
  float BAR_WEIGHT = 0.0f;
  WEIGHT = 0.0f;
  for (int b = 1; b <= NUM_BARS; ++b) {
    float radius = R;
    finish_bar(SIZES[b - 1], L(b), BAR_WEIGHT, radius);
    RADII[b - 1] = radius;
    WEIGHT = stored(double(BAR_WEIGHT) + double(WEIGHT));
  }

  // Angles of the tip bar and the five diagonals against the straight chord,
  // in degrees between 0 and 180.
  for (int j = 1; j <= NUM_ANGLES; ++j) {
    const int a = ANGLE_CHORD_NODES[j - 1];
    const int b = 2 * j + 1;
    if (X(a) == X(b)) {
      ANGLES[j - 1] = 90.0f;
    } else {
      float angle = stored(std::atan((double(Y(b)) - double(Y(a))) /
                                     (double(X(a)) - double(X(b)))) *
                           180.0 / double(ANGLE_PI));
      if (angle < 0.0f) angle = stored(double(angle) + 180.0);
      ANGLES[j - 1] = angle;
    }
  }

  // Shortest and longest bar, after the zero-length floors above.
  MINDIST = L(1);
  MAXDIST = L(1);
  for (int b = 2; b <= NUM_BARS; ++b) {
    if (L(b) < MINDIST) MINDIST = L(b);
    if (L(b) > MAXDIST) MAXDIST = L(b);
  }

  for (int b = 0; b < NUM_BARS; ++b) FORCES[b] = F_TABLE[b];
}

}  // namespace truss
