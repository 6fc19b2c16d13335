// Whole-run values pinned to the last bit. The expected values come from a
// separate single-precision implementation of the same model in another
// language (each stored value rounded to single precision, each expression
// evaluated in double, in the written order): a change of evaluation order,
// constant or rounding point that moves a result shows up here even where
// the mechanics-based tests cannot see it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "tests/support/sanitized.hpp"
#include "tests/truss/truss_reference.hpp"

namespace {

using structural::truss::BARS_COUNT;
using structural::truss::Design;
using structural::truss::Result;

// Same value including the sign of zero; a not-a-number never matches.
bool same_float(float a, float b) { return a == b && std::signbit(a) == std::signbit(b); }

// Filled by position in the table below, so the member order is part of the data. An aggregate
// with too few initialisers compiles without complaint and sets the rest to zero, so a value
// dropped from a list shifts its successors and leaves a 0 at the end, which then shows as a
// mismatch of the last bars.
struct PinnedRun {
  // The node pairs are factors, not coordinates: x is multiplied by the panel length and y by the
  // height. Design node 1 of the third run, {5.8, 0.2} with scales 0.8 and 3.0, lands at about
  // (4.64, 0.6).
  Design design;
  // Both extremes repeat entries of lengths bit for bit. In the first run the shortest is bar 3
  // with 0x1.99999ap-3 (0.2) and the longest bar 17 with 0x1.71355ep+0 (about 1.44), so a new
  // length for either bar has to be entered twice.
  float weight, min_length, max_length;
  // In degrees. Angle 1 of the first run is atan(0.2 / 1.0) = 11.31, the slope of bar 2 from the
  // tip at (7, 0) to design node 1 at (6, 0.2). With that node on the other side of the chord, as
  // in the fourth run, the value is 171.79 instead of a negative angle.
  float angles[6];
  // Index b holds bar b + 1 in the numbering of bar_table_by_rule. Forces are signed: bar 1 of the
  // first run carries -5000, the tip load of 1000 times the panel length 1 over the depth 0.2 at
  // node 3.
  float forces[BARS_COUNT], radii[BARS_COUNT], lengths[BARS_COUNT];
};

// The hexadecimal literals spell out the bits of each float, so no decimal conversion stands
// between the table and the comparison. The radii show the two sizing passes: in the first run bar
// 24 carries the largest negative force, -28000, and needs 0x1.02f73p-7, which becomes the
// reference radius that the bars under positive force share. Bars 3, 11 and 19 need far less and
// stop at a fifth of it, 0x1.9e584ep-10. A change to one heavily loaded bar can therefore move the
// radii of many others.
const PinnedRun PINNED_RUNS[] = {
    // well shaped, equal loads
    {{{{{6.0f, 0.2f}, {5.2f, 0.35f}, {3.9f, 0.5f}, {3.1f, 0.65f}, {1.8f, 0.8f}, {1.2f, 0.95f}}},
      1.0f, 1.0f, {1000.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f}},
     0x1.fc680cp+3f, 0x1.99999ap-3f, 0x1.71355ep+0f,
     {0x1.69eb0ap+3f, 0x1.7a11fcp+4f, 0x1.871a86p+4f, 0x1.1eb39p+5f, 0x1.0d855p+5f, 0x1.8f316ep+5f},
     {  // FORCES
      -0x1.388p+12f, 0x1.3eb058p+12f, -0x1.f400aep+5f, -0x1.d0492ap+12f,
      0x1.4b5a66p+11f, 0x1.3df21cp+12f, -0x1.34b778p+10f, -0x1.89bffep+13f,
      0x1.38f9ccp+12f, 0x1.f9e972p+12f, -0x1.51ba54p+9f, -0x1.cd89dcp+13f,
      0x1.62e738p+11f, 0x1.8c666p+13f, -0x1.1d4b4ap+11f, -0x1.388p+14f,
      0x1.6ed802p+12f, 0x1.db8498p+13f, -0x1.ca1f8ap-12f, -0x1.45a86cp+14f,
      0x1.46d5cep+10f, 0x1.421e28p+14f, -0x1.44e76ep+12f, -0x1.b58p+14f,
      0x1.0d0212p+13f, 0x1.56b03cp+14f, -0x1.b58p+12f,
     },
     {  // RADII
      0x1.b5bb5p-9f, 0x1.02f73p-7f, 0x1.9e584ep-10f, 0x1.0ac67ep-8f,
      0x1.02f73p-7f, 0x1.02f73p-7f, 0x1.b312ecp-10f, 0x1.5b7052p-8f,
      0x1.02f73p-7f, 0x1.02f73p-7f, 0x1.9e584ep-10f, 0x1.7828dp-8f,
      0x1.02f73p-7f, 0x1.02f73p-7f, 0x1.27be32p-9f, 0x1.b5bb5p-8f,
      0x1.02f73p-7f, 0x1.02f73p-7f, 0x1.9e584ep-10f, 0x1.beda22p-8f,
      0x1.02f73p-7f, 0x1.02f73p-7f, 0x1.be55a6p-9f, 0x1.02f73p-7f,
      0x1.02f73p-7f, 0x1.02f73p-7f, 0x1.02f73p-8f,
     },
     {  // LENGTHS
      0x1p+0f, 0x1.0511dep+0f, 0x1.99999ap-3f, 0x1p+0f,
      0x1.bf15bap-1f, 0x1.a0bce8p-1f, 0x1.9cc99ap-2f, 0x1p+0f,
      0x1.355372p+0f, 0x1.4f020cp+0f, 0x1.0511dep-1f, 0x1p+0f,
      0x1.1c34c6p+0f, 0x1.a0bce8p-1f, 0x1.50b726p-1f, 0x1p+0f,
      0x1.71355ep+0f, 0x1.4f021p+0f, 0x1.a634bep-1f, 0x1p+0f,
      0x1.3df206p+0f, 0x1.3ca78ap-1f, 0x1.f10fe4p-1f, 0x1p+0f,
      0x1.6a09e6p+0f, 0x1.33777p+0f, 0x1p+0f,
     },
    },
    // well shaped, loads of both signs
    {{{{{6.3f, 0.25f}, {4.7f, 0.3f}, {4.2f, 0.45f}, {2.8f, 0.6f}, {2.3f, 0.75f}, {0.7f, 0.9f}}},
      2.5f, 1.5f, {-800.0f, 300.0f, -1200.0f, 0.0f, 450.0f, -50.0f, 2000.0f}},
     0x1.178682p+5f, 0x1.ad5336p-1f, 0x1.00679ap+2f,
     {0x1.830854p+3f, 0x1.f88576p+2f, 0x1.2a6492p+4f, 0x1.0b302ap+4f, 0x1.05e1ccp+5f, 0x1.68ea8ep+4f},
     {  // FORCES
      0x1.d2aaaap+11f, -0x1.dd42d2p+11f, 0x1.8954eep+10f, 0x1.f778e2p+12f,
      -0x1.6fd988p+11f, -0x1.41574ep+12f, -0x1.49b9a4p+11f, 0x1.33ded2p+13f,
      0x1.eb6838p+8f, -0x1.4799e2p+13f, 0x1.3cc5f6p+10f, 0x1.b57ffep+13f,
      -0x1.baec0cp+11f, -0x1.4c1fa8p+13f, -0x1.04917ap+10f, 0x1.83271cp+13f,
      0x1.3aa174p+11f, -0x1.cc9a72p+13f, 0x1.405f7ep+9f, 0x1.ba2132p+13f,
      -0x1.7c089p+10f, -0x1.8ee3aap+13f, 0x1.a37246p+6f, 0x1.552556p+13f,
      0x1.cfa44ap+11f, -0x1.ba275p+13f, -0x1.5ep+9f,
     },
     {  // RADII
      0x1.77c734p-8f, 0x1.7e8346p-9f, 0x1.77c734p-8f, 0x1.77c734p-8f,
      0x1.4fd142p-9f, 0x1.bbe16ap-9f, 0x1.3df06ep-9f, 0x1.77c734p-8f,
      0x1.77c734p-8f, 0x1.3ce9d8p-8f, 0x1.77c734p-8f, 0x1.77c734p-8f,
      0x1.707ebap-9f, 0x1.3f17ecp-8f, 0x1.8fb576p-10f, 0x1.77c734p-8f,
      0x1.77c734p-8f, 0x1.77c734p-8f, 0x1.77c734p-8f, 0x1.77c734p-8f,
      0x1.e2b7ecp-10f, 0x1.5db2e8p-8f, 0x1.77c734p-8f, 0x1.77c734p-8f,
      0x1.77c734p-8f, 0x1.702cdcp-8f, 0x1.479184p-10f,
     },
     {  // LENGTHS
      0x1.4p+1f, 0x1.ca2b98p+0f, 0x1.ad5336p-1f, 0x1.4p+1f,
      0x1.a3f8p+1f, 0x1.000b84p+2f, 0x1.bfd12ep-1f, 0x1.4p+1f,
      0x1.0e2fd8p+1f, 0x1.452486p+0f, 0x1.ae166cp-1f, 0x1.4p+1f,
      0x1.90e864p+1f, 0x1.c0ecbep+1f, 0x1.079172p+0f, 0x1.4p+1f,
      0x1.0a4b06p+1f, 0x1.452486p+0f, 0x1.5a2208p+0f, 0x1.4p+1f,
      0x1.c27638p+1f, 0x1.00679ap+2f, 0x1.8b5a28p+0f, 0x1.4p+1f,
      0x1.752e5p+1f, 0x1.c1a488p+0f, 0x1.8p+0f,
     },
    },
    // well shaped, small loads, tall truss
    {{{{{5.8f, 0.2f}, {5.1f, 0.4f}, {4.1f, 0.55f}, {2.9f, 0.7f}, {2.2f, 0.85f}, {0.9f, 0.95f}}},
      0.8f, 3.0f, {5.0f, -5.0f, 10.0f, -10.0f, 20.0f, -20.0f, 40.0f}},
     0x1.cba3c8p+0f, 0x1.3def62p-1f, 0x1.8d6b3cp+1f,
     {0x1.000b1ap+5f, 0x1.d84a4ep+5f, 0x1.09b38ep+6f, 0x1.0d0e64p+6f, 0x1.2fa4d4p+6f, 0x1.235d04p+6f},
     {  // FORCES
      -0x1.fffffp+2f, 0x1.2de328p+3f, 0x1.4b2e2ap+2f, -0x1.aaaaaap+1f,
      -0x1.752dfep+3f, 0x1.b5b8d8p+3f, 0x1.cfad76p+0f, -0x1.b26c9cp+2f,
      0x1.1e0ab6p+3f, 0x1.d7d74p+1f, -0x1.ab2b0ap+2f, -0x1.6db6dap+2f,
      -0x1.ce9d3ap+1f, 0x1.f6a168p+2f, 0x1.2f60b8p+2f, -0x1.373736p+3f,
      0x1.f791bap+3f, 0x1.e3f9bep+2f, -0x1.0ec0eep+4f, -0x1.3a62dp+3f,
      -0x1.a0c5d4p+1f, 0x1.6732aep+3f, 0x1.07a23ap+1f, -0x1.4p+4f,
      0x1.3a22eap+5f, 0x1.43067ap+3f, -0x1.4p+5f,
     },
     {  // RADII
      0x1.1825f2p-13f, 0x1.39371ep-12f, 0x1.39371ep-12f, 0x1.69ab7ep-14f,
      0x1.523dd8p-13f, 0x1.39371ep-12f, 0x1.39371ep-12f, 0x1.020dbcp-13f,
      0x1.39371ep-12f, 0x1.39371ep-12f, 0x1.ffc768p-14f, 0x1.d9897ap-14f,
      0x1.7898f8p-14f, 0x1.39371ep-12f, 0x1.39371ep-12f, 0x1.34e2e8p-13f,
      0x1.39371ep-12f, 0x1.39371ep-12f, 0x1.977232p-13f, 0x1.3674a6p-13f,
      0x1.6573b2p-14f, 0x1.39371ep-12f, 0x1.39371ep-12f, 0x1.baf40ep-13f,
      0x1.39371ep-12f, 0x1.39371ep-12f, 0x1.39371ep-12f,
     },
     {  // LENGTHS
      0x1.99999p-1f, 0x1.21cfd2p+0f, 0x1.3def62p-1f, 0x1.9999ap-1f,
      0x1.6640f4p+0f, 0x1.a436f2p-1f, 0x1.33e1c6p+0f, 0x1.999998p-1f,
      0x1.ccdd3p+0f, 0x1.d5f41ap-1f, 0x1.a6e56ep+0f, 0x1.999998p-1f,
      0x1.23725ep+1f, 0x1.0f6b9ap+0f, 0x1.0cfeb6p+1f, 0x1.99999cp-1f,
      0x1.5085fp+1f, 0x1.6fd24ap-1f, 0x1.470abap+1f, 0x1.99999ap-1f,
      0x1.7dcb5p+1f, 0x1.15187cp+0f, 0x1.6cf194p+1f, 0x1.99999ap-1f,
      0x1.8d6b3cp+1f, 0x1.788e16p-1f, 0x1.8p+1f,
     },
    },
    // node 3 below the chord, panel 1 leaning back, node 7 on the chord line
    {{{{{5.3f, -0.3f}, {5.6f, 0.6f}, {3.9f, 0.0f}, {3.1f, 0.75f}, {1.8f, 0.8f}, {1.2f, 0.95f}}},
      1.1f, 0.9f, {700.0f, -250.0f, 0.0f, 1300.0f, -90.0f, 400.0f, 60.0f}},
     0x1.1d3726p+18f, 0x1.c28f8p-4f, 0x1.f247b8p+0f,
     {0x1.579178p+7f, 0x1.969c5ep+5f, 0.0f, 0x1.124b94p+5f, 0x1.c9c486p+4f, 0x1.616562p+5f},
     {  // FORCES
      0x1.2f025cp+12f, -0x1.322694p+12f, 0x1.6093dcp+12f, -0x1.c025f4p+10f,
      0x1.04ac76p+11f, -0x1.3af172p+10f, -0x1.27332p+11f, -0x1.af6b1ep+30f,
      0x1.af6ae6p+30f, 0x1.d7095ap+11f, 0x1.af6ad4p+30f, -0x1.43613p+12f,
      -0x1.ec527cp+14f, 0x1.9ac392p+14f, -0x1.8ffa64p+10f, -0x1.fe163cp+12f,
      0x1.84b616p+11f, 0x1.53a186p+12f, 0x1.4e9b38p+3f, -0x1.0baecap+13f,
      0x1.17d51ap+9f, 0x1.046be8p+13f, -0x1.c46ca2p+10f, -0x1.5f01c8p+13f,
      0x1.65ce42p+11f, 0x1.19f068p+13f, -0x1.09p+11f,
     },
     {  // RADII
      0x1.0128ccp+1f, 0x1.9b747ap-2f, 0x1.0128ccp+1f, 0x1.9b747ap-2f,
      0x1.0128ccp+1f, 0x1.9b747ap-2f, 0x1.9b747ap-2f, 0x1.0128ccp+1f,
      0x1.0128ccp+1f, 0x1.0128ccp+1f, 0x1.0128ccp+1f, 0x1.9b747ap-2f,
      0x1.9b747ap-2f, 0x1.0128ccp+1f, 0x1.9b747ap-2f, 0x1.9b747ap-2f,
      0x1.0128ccp+1f, 0x1.0128ccp+1f, 0x1.0128ccp+1f, 0x1.9b747ap-2f,
      0x1.0128ccp+1f, 0x1.0128ccp+1f, 0x1.9b747ap-2f, 0x1.9b747ap-2f,
      0x1.0128ccp+1f, 0x1.0128ccp+1f, 0x1.9b747ap-2f,
     },
     {  // LENGTHS
      0x1.199998p+0f, 0x1.e3af26p+0f, 0x1.a1c64p-1f, 0x1.1999ap+0f,
      0x1.64a3f4p-1f, 0x1.bfd128p-1f, 0x1.b49cfap-1f, 0x1.199998p+0f,
      0x1.35c29p+0f, 0x1.f247b8p+0f, 0x1.c28f8p-4f, 0x1.199998p+0f,
      0x1.32be6p+0f, 0x1.1bebacp+0f, 0x1.5e28bp-1f, 0x1.19999cp+0f,
      0x1.80eba8p+0f, 0x1.6e42ep+0f, 0x1.817706p-1f, 0x1.19999ap+0f,
      0x1.3a19e4p+0f, 0x1.58eaa8p-1f, 0x1.c404fap-1f, 0x1.19999ap+0f,
      0x1.6bd828p+0f, 0x1.521dc8p+0f, 0x1.ccccccp-1f,
     },
    },
    // design node 1 on node 2: zero-length post, fixed tip force
    {{{{{6.0f, 0.0f}, {5.0f, 0.3f}, {4.2f, 0.45f}, {2.8f, 0.6f}, {2.3f, 0.75f}, {0.7f, 0.9f}}},
      1.3f, 1.0f, {-500.0f, 200.0f, 300.0f, 400.0f, 500.0f, 600.0f, 700.0f}},
     0x1.1c22dp+10f, 0x1.5798eep-27f, 0x1.0aee7p+1f,
     {0.0f, 0x1.9fd404p+3f, 0x1.765d48p+4f, 0x1.5099b8p+4f, 0x1.3bf4d8p+5f, 0x1.c098cep+4f},
     {  // FORCES
      0x1.e848p+19f, -0x1.01df9cp+22f, -0x1.ddeb86p+3f, 0x1.b1555p+11f,
      0x1.08a6ap+22f, -0x1.08a6ap+22f, -0x1.8fffb6p+7f, 0x1.20e38ep+11f,
      0x1.3ac5c4p+10f, -0x1.b5d138p+11f, -0x1.a3f816p+7f, 0x1.5aaaa4p+9f,
      0x1.953092p+10f, -0x1.14b152p+11f, -0x1.5310a2p+9f, -0x1.8eaabp+8f,
      0x1.b91f38p+10f, -0x1.ee22b4p+9f, -0x1.d94132p+9f, -0x1.ba5c74p+11f,
      0x1.7ee08cp+11f, 0x1.a2c15ep+9f, -0x1.3ddf9ep+10f, -0x1.554p+12f,
      0x1.7eb1f2p+11f, 0x1.7d7304p+11f, -0x1.13p+11f,
     },
     {  // RADII
      0x1.92d3f8p-4f, 0x1.8da2f6p-4f, 0x1.42432ep-6f, 0x1.92d3f8p-4f,
      0x1.92d3f8p-4f, 0x1.92d3f8p-4f, 0x1.42432ep-6f, 0x1.92d3f8p-4f,
      0x1.92d3f8p-4f, 0x1.42432ep-6f, 0x1.42432ep-6f, 0x1.92d3f8p-4f,
      0x1.92d3f8p-4f, 0x1.42432ep-6f, 0x1.42432ep-6f, 0x1.42432ep-6f,
      0x1.92d3f8p-4f, 0x1.42432ep-6f, 0x1.42432ep-6f, 0x1.42432ep-6f,
      0x1.92d3f8p-4f, 0x1.92d3f8p-4f, 0x1.42432ep-6f, 0x1.42432ep-6f,
      0x1.92d3f8p-4f, 0x1.92d3f8p-4f, 0x1.42432ep-6f,
     },
     {  // LENGTHS
      0x1.4cccc8p+0f, 0x1.4cccc8p+0f, 0x1.5798eep-27f, 0x1.4cccc8p+0f,
      0x1.558beap+0f, 0x1.558beap+0f, 0x1.333334p-2f, 0x1.4cccdp+0f,
      0x1.221834p+0f, 0x1.0cfebep+0f, 0x1.0a179ap-1f, 0x1.4cccccp+0f,
      0x1.abe14cp+0f, 0x1.d37feap+0f, 0x1.4ecd78p-1f, 0x1.4cccccp+0f,
      0x1.2de27cp+0f, 0x1.558bfp-1f, 0x1.b0d06cp-1f, 0x1.4cccccp+0f,
      0x1.ea2a3p+0f, 0x1.0aee7p+1f, 0x1.f6343p-1f, 0x1.4cccccp+0f,
      0x1.a3df08p+0f, 0x1.d4b988p-1f, 0x1p+0f,
     },
    },
};

// The checks are non-fatal, so one run of the test lists each value that moved in each design.
// Read the failures from geometry to weight: lengths follow from the node positions, forces from
// lengths and loads, radii from forces and lengths, and the weight sums up the bars. The first
// kind that differs points to the phase that changed.
TEST(PinnedValues, WholeRunsMatchToTheLastBit) {
  for (const PinnedRun& p : PINNED_RUNS) {
    // The degenerate designs go through the same call as the well-shaped ones. Their huge but
    // finite results come from the floors on areas and lengths: with node 7 on the chord line,
    // bars 8, 9 and 11 reach about 1.8e9 in magnitude.
    const Result r = structural::truss::evaluate(p.design);
    // A predicate is used because EXPECT_FLOAT_EQ would let values a few units in the last place
    // apart pass, and EXPECT_EQ would take -0 for +0. EXPECT_PRED2 still prints both arguments on
    // failure.
    EXPECT_PRED2(same_float, r.weight, p.weight);
    EXPECT_PRED2(same_float, r.min_length, p.min_length);
    // In the fifth run the shortest length is the floor itself, 0x1.5798eep-27 or 1e-8, not the
    // true zero distance between nodes 2 and 3. The floor is written back into the caller's
    // length, so it shows up here and in the entry for bar 3.
    EXPECT_PRED2(same_float, r.max_length, p.max_length);
    // The sign of zero counts here: angle 3 of the fourth run and angle 1 of the fifth are pinned
    // as +0, and a result of -0 would fail.
    for (int j = 0; j < 6; ++j) EXPECT_PRED2(same_float, r.angles[j], p.angles[j]) << "angle " << j + 1;
    for (int b = 0; b < BARS_COUNT; ++b) {
      EXPECT_PRED2(same_float, r.forces[b], p.forces[b]) << "force of bar " << b + 1;
      EXPECT_PRED2(same_float, r.radii[b], p.radii[b]) << "radius of bar " << b + 1;
      // Equal panels need not give equal lengths to the last bit, because a length comes from node
      // coordinates already rounded to single. In the third run bar 1 is 0x1.99999p-1 and bar 4 is
      // 0x1.9999ap-1, both for a panel of 0.8.
      EXPECT_PRED2(same_float, r.lengths[b], p.lengths[b]) << "length of bar " << b + 1;
    }
  }
}

// Where two NaNs meet in a product or sum, the first operand's (sign and
// payload) passes on, so which NaN each force carries shows the order the
// operands were taken in; the program's is pinned here bit for bit. Inputs
// and forces are given as their bits.
struct PinnedNaNRun {
  // Pairs of x and y: design node k, counted from 0, has its x factor at 2k and its y factor at 2k
  // + 1. They are kept as integers since a decimal literal cannot express the sign and payload of
  // a NaN.
  std::uint32_t nodes[2 * structural::truss::DESIGN_NODES_COUNT];
  std::uint32_t panel_length, height;
  // In the first two entries load m carries the payload 0x11 times m, with the sign bit set on
  // even m, so both the source of a NaN and a change of its sign can be read off a force.
  std::uint32_t loads[structural::truss::LOADS];
  // Only the forces are pinned for these inputs. Bar 1 of the first entry holds 0xffc00011, the
  // NaN of load 1 with its sign bit turned over, so a negation on the way is visible as well.
  std::uint32_t forces[BARS_COUNT];
};

// The first entry is the first pinned run with its loads replaced, which keeps the geometry finite
// and leaves the loads as the one source of NaNs. In the second the panel length competes with
// them: most forces then carry payload 0x99, but bar 10 still holds that of load 2 and bar 27 that
// of load 1. Swapping the operands of a single sum or product can change such an entry while the
// ordinary runs stay the same.
const PinnedNaNRun PINNED_NAN_RUNS[] = {
    // seven loads of distinct NaNs
    {{0x40c00000, 0x3e4ccccd, 0x40a66666, 0x3eb33333, 0x4079999a, 0x3f000000, 0x40466666, 0x3f266666, 0x3fe66666, 0x3f4ccccd, 0x3f99999a, 0x3f733333},
     0x3f800000, 0x3f800000,
     {0x7fc00011, 0xffc00022, 0x7fc00033, 0xffc00044, 0x7fc00055, 0xffc00066, 0x7fc00077},
     {0xffc00011, 0x7fc00011, 0x7fc00011, 0x7fc00022, 0x7fc00022, 0x7fc00011, 0xffc00022, 0xffc00033, 0xffc00033,
      0xffc00022, 0xffc00033, 0x7fc00044, 0x7fc00044, 0x7fc00033, 0x7fc00044, 0xffc00055, 0xffc00055, 0xffc00044,
      0xffc00055, 0x7fc00066, 0x7fc00066, 0xffc00044, 0x7fc00066, 0xffc00077, 0xffc00011, 0x7fc00055, 0xffc00011}},
    // the same with a NaN panel length
    {{0x40c00000, 0x3e4ccccd, 0x40a66666, 0x3eb33333, 0x4079999a, 0x3f000000, 0x40466666, 0x3f266666, 0x3fe66666, 0x3f4ccccd, 0x3f99999a, 0x3f733333},
     0xffc00099, 0x3f800000,
     {0x7fc00011, 0xffc00022, 0x7fc00033, 0xffc00044, 0x7fc00055, 0xffc00066, 0x7fc00077},
     {0x7fc00099, 0xffc00099, 0xffc00099, 0x7fc00099, 0x7fc00099, 0xffc00099, 0xffc00099, 0x7fc00099, 0x7fc00099,
      0xffc00022, 0xffc00033, 0x7fc00099, 0x7fc00099, 0x7fc00033, 0x7fc00044, 0x7fc00099, 0x7fc00099, 0xffc00044,
      0x7fc00099, 0x7fc00099, 0x7fc00099, 0xffc00044, 0x7fc00066, 0x7fc00099, 0x7fc00099, 0x7fc00055, 0xffc00011}},
    // random bit patterns: the panel length and load 2 NaN
    {{0xf730f935, 0x4fe209a1, 0xfbff245f, 0x803087c4, 0x18249f2e, 0xa43238c8, 0x2bc70c03, 0x939fc056, 0x0fd05b64, 0xf4a51533, 0x4b30ee6a, 0xf34b0e03},
     0x7fc1a93a, 0xae7823b6,
     {0x44976cca, 0xffc6a2ad, 0xa2921aca, 0x1c33c509, 0x091dd6d9, 0x5a33753c, 0xfda22cd5},
     {0xffc1a93a, 0x7fc1a93a, 0x7fc1a93a, 0xffc1a93a, 0xffc1a93a, 0x7fc1a93a, 0x7fc1a93a, 0xffc1a93a, 0xffc1a93a,
      0xffc6a2ad, 0xffc1a93a, 0xffc1a93a, 0xffc1a93a, 0x7fc1a93a, 0xffc1a93a, 0xffc1a93a, 0xffc1a93a, 0x7fc1a93a,
      0xffc1a93a, 0xffc1a93a, 0xffc1a93a, 0x7fc1a93a, 0xffc1a93a, 0xffc1a93a, 0xffc1a93a, 0x7fc1a93a, 0x7fc6a2ad}},
};

// GTEST_SKIP returns from the test, so both conditions have to stand before the first evaluation.
// The body is still compiled on the skipped builds and must remain valid there.
TEST(PinnedValues, NaNsPassOnAsTheProgramTakesTheOperands) {
  // Which operand of the other sums and products comes first is each
  // compiler's and each instruction set's own choice (and other processors
  // pass on other NaNs): the bits are pinned for the build the programs are
  // released as, g++ optimising for plain x86-64, without sanitizers. The
  // files show every NaN alike on every build.
#if !(defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__OPTIMIZE__) && !defined(__AVX__))
  GTEST_SKIP() << "NaN payloads are pinned for g++ optimising for plain x86-64 only";
#endif
  if (test_support::SANITIZED) GTEST_SKIP() << "sanitized builds order the operands otherwise";
  for (const PinnedNaNRun& p : PINNED_NAN_RUNS) {
    // Nothing is preset here; the nodes, both scales and the loads are filled in below before
    // evaluate reads them.
    Design design;
    // bit_cast copies the 32 bits unchanged. A numeric conversion would turn 0x40c00000 into about
    // 1.09e9 instead of 6.0.
    for (int k = 0; k < structural::truss::DESIGN_NODES_COUNT; ++k)
      design.nodes[k] = {std::bit_cast<float>(p.nodes[2 * k]), std::bit_cast<float>(p.nodes[2 * k + 1])};
    design.panel_length = std::bit_cast<float>(p.panel_length);
    design.height = std::bit_cast<float>(p.height);
    for (int m = 0; m < structural::truss::LOADS; ++m) design.loads[m] = std::bit_cast<float>(p.loads[m]);
    const Result r = structural::truss::evaluate(design);
    // The comparison is made on integers because a NaN is unequal even to itself, so same_float
    // would reject each of these forces. std::hex comes after the bar number in the message, which
    // keeps that number decimal.
    for (int b = 0; b < BARS_COUNT; ++b)
      EXPECT_EQ(std::bit_cast<std::uint32_t>(r.forces[b]), p.forces[b])
          << "force of bar " << b + 1 << " with loads 0x" << std::hex << p.loads[0] << "..., panel length 0x"
          << p.panel_length;
  }
}

// One bar taken out of the truss, so that a failure in sizing or weighing can be told from one in
// the force analysis.
struct PinnedBar {
  // The reference is the radius handed in, and 0 stands for a bar with no radius to match yet.
  float force, length, reference;
  // The radius is the value left in the in-out argument after the call. It is not always the bar's
  // own need: it may be the reference unchanged or a fifth of it.
  float weight, radius;
};

const PinnedBar PINNED_BARS[] = {
    {-5000.0f, 2.0f, 0.0f, 0x1.19a76p-1f, 0x1.b5bb5p-9f},
    {-123456.7f, 0.37f, 0.0f, 0x1.41a436p+1f, 0x1.0fe36p-6f},
    {100.0f, 0.01f, 0.0f, 0x1.cd762ap-15f, 0x1.ef3ca4p-12f},
    {100.0f, 0.05f, 0.0f, 0x1.fab46cp-12f, 0x1.4835eep-11f},
    {37.5f, 0.2f, 0.0f, 0x1.364ac2p-8f, 0x1.00d6b6p-10f},
    {100.0f, 1.0f, 0.0f, 0x1.ef953cp-4f, 0.0f},
    {100.0f, 10.0f, 0.0f, 0x1.6bf8e8p+2f, 0.0f},
    {100.0f, 100.0f, 0.0f, 0x1.0820b2p+8f, 0.0f},
    {1000.0f, 0.01f, 0.0f, 0x1.2069dcp-11f, 0.0f},
    {1000.0f, 1.0f, 0.0f, 0x1.0db054p-2f, 0.0f},
    {1000.0f, 100.0f, 0.0f, 0x1.1c8788p+9f, 0.0f},
    {3000.0f, 7.5f, 0.0f, 0x1.5e46ccp+3f, 0.0f},
    {100000.0f, 0.05f, 0.0f, 0x1.19a76p-2f, 0.0f},
    {100000.0f, 30.0f, 0.0f, 0x1.28ad8ap+8f, 0.0f},
    {25000.0f, 3.3f, 0.0f, 0x1.69881ep+2f, 0.0f},
    {1000.0f, 1.0f, 0.02f, 0x1.0db054p-2f, 0x1.47ae14p-6f},
    {100.0f, 0.05f, 0.01f, 0x1.433e48p-8f, 0x1.0624dep-9f},
    {-1.0f, 2.0f, 0.01f, 0x1.940ddap-3f, 0x1.0624dep-9f},
    {1000.0f, 0.01f, 0.0123f, 0x1.7eb852p-10f, 0x1.930bep-7f},
    {6.5f, 1.3f, 0.0031f, 0x1.2a50bcp-4f, 0x1.9652bep-9f},
};

TEST(PinnedValues, BarSizingMatchesToTheLastBit) {
  for (const PinnedBar& p : PINNED_BARS) {
    // The weight starts at -1, which no entry expects, so a call that failed to write it would be
    // caught. The radius is set again for each bar because the call overwrites it; carrying it
    // over would make each result depend on the bar before.
    float weight = -1.0f, radius = p.reference;
    truss_test::size_and_weigh(weight, p.force, p.length, radius);
    EXPECT_PRED2(same_float, weight, p.weight) << p.force << " " << p.length << " " << p.reference;
    EXPECT_PRED2(same_float, radius, p.radius) << p.force << " " << p.length << " " << p.reference;
  }
}

}  // namespace
