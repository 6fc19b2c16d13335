// The library against the programs: for random designs, degenerate ones
// included, the library's values rendered with the programs' field
// renderings are the programs' result files byte for byte, in the single
// form and in batches at several thread counts. Then the guard flags, the
// batch form's errors, evaluations on threads at once and the caller's
// floating-point environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <structural/beam.hpp>
#include <structural/threads.hpp>
#include <structural/truss.hpp>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SSE2_MATH__) || defined(__SSE_MATH__)
#include <xmmintrin.h>
#endif

#include "library/lanes_target.hpp"
#include "library/truss_batch_lanes.hpp"
#include "truss/tube_iteration.hpp"
#include "library/worker_pool.hpp"
#include "records/render.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/sanitized.hpp"
#include "tests/support/scratch_dir.hpp"

namespace records = structural::records;

namespace {

namespace beam = structural::beam;
namespace truss = structural::truss;
using test_support::run_program;
using test_support::ScratchDir;

// ------------------------------------------------------------ designs

// A value that reads back as exactly this float: nine significant digits.
std::string exact_text(float v) {
  char buf[32];
  auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 8).ptr;
  return std::string(buf, end);
}

// Random values of every kind the drivers give, and the degenerate ones:
// zero of either sign, negative, tiny, huge, subnormal, repeated.
class Values {
 public:
  explicit Values(std::uint32_t seed) : rng_(seed) {}
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  float degenerate() {
    static constexpr float KINDS[] = {0.0f, -0.0f, -1.0f, 1e-30f, 1e30f, 1.5e-45f, 3.0e38f, 1e-8f, 1e-6f, 2.0f};
    return KINDS[pick(sizeof KINDS / sizeof KINDS[0])];
  }
  float maybe_degenerate(float lo, float hi) { return pick(8) == 0 ? degenerate() : uniform(lo, hi); }

 private:
  std::mt19937 rng_;
};

beam::Design random_beam(Values& v) {
  beam::Design d;
  for (int k = 0; k < beam::SEGMENTS; ++k) {
    d.heights[k] = v.maybe_degenerate(1.0f, 80.0f);
    d.widths[k] = v.maybe_degenerate(0.5f, 6.0f);
  }
  return d;
}

truss::Design random_truss(Values& v) {
  truss::Design d;
  const int shape = v.pick(4);
  for (int k = 0; k < truss::DESIGN_NODES_COUNT; ++k) {
    if (shape == 0) {
      // Well shaped: each design node inside its panel, above the chord.
      d.nodes[k] = {v.uniform(6.2f - float(k), 6.8f - float(k)), v.uniform(0.2f, 1.0f)};
    } else if (shape == 1) {
      // On chord nodes, on the chord, on each other.
      d.nodes[k] = {float(6 - k - v.pick(2)), float(v.pick(3)) * 0.5f - 0.5f};
    } else {
      d.nodes[k] = {v.maybe_degenerate(-2.0f, 9.0f), v.maybe_degenerate(-1.0f, 2.0f)};
    }
  }
  d.panel_length = v.pick(6) == 0 ? v.degenerate() : v.uniform(0.3f, 3.0f);
  d.height = v.pick(6) == 0 ? v.degenerate() : v.uniform(0.3f, 3.0f);
  for (int m = 0; m < truss::LOADS; ++m) d.loads[m] = v.pick(5) == 0 ? 0.0f : v.maybe_degenerate(-1e4f, 1e4f);
  return d;
}

// ------------------------------------------------------------ the files

std::string beam_input(const beam::Design& d) {
  std::string text = "10\n";
  for (int k = 0; k < beam::SEGMENTS; ++k) text += "HEIGHT " + exact_text(d.heights[k]) + "\n";
  for (int k = 0; k < beam::SEGMENTS; ++k) text += "WIDTH " + exact_text(d.widths[k]) + "\n";
  return text;
}

std::string truss_input(const truss::Design& d) {
  std::string text;
  for (int i = 0; i < 14; ++i) text += "skipped\n";
  for (int k = 0; k < truss::DESIGN_NODES_COUNT; ++k)
    text += std::to_string(k + 1) + " " + exact_text(d.nodes[k].x) + " " + exact_text(d.nodes[k].y) + "\n";
  text += "skipped\nskipped\nskipped\n" + exact_text(d.panel_length) + "\nskipped\n" + exact_text(d.height) + "\n";
  for (int i = 0; i < 8; ++i) text += "skipped\n";
  for (int m = 0; m < truss::LOADS; ++m) text += std::to_string(m + 1) + " " + exact_text(d.loads[m]) + "\n";
  return text;
}

std::string fixed(float v, int width, int decimals) {
  std::string s(static_cast<std::size_t>(width), '?');
  records::render_fixed(s.data(), records::FixedField(width, decimals), v);
  return s;
}
std::string real(float v) {
  std::string s(records::FREE_REAL_WIDTH, '?');
  records::render_free_real(s.data(), v);
  return s;
}
std::string number(int n) {
  std::string s(records::FREE_INTEGER_WIDTH, '?');
  records::render_free_integer(s.data(), n);
  return " " + s;
}
const std::string CRLF = "\r\n";

std::string beam_output(const beam::Result& r) {
  std::string text = fixed(r.volume, 15, 6) + CRLF;
  for (float c : r.constraints) text += fixed(c, 15, 6) + CRLF;
  return text;
}

std::string radii_records(const truss::Result& r) {
  std::string text;
  for (int b = 0; b < truss::BARS_COUNT; ++b) text += number(b + 1) + real(r.radii[b]) + real(r.lengths[b]) + CRLF;
  return text;
}

std::string weight_output(const truss::Result& r) {
  std::string text = " Weight output file" + CRLF + " " + CRLF + " WEIGHT = " + real(r.weight) + CRLF + " " + CRLF +
                     " BAR ANGLES:" + CRLF;
  for (int j = 0; j < truss::ANGLES_COUNT; ++j) text += number(j + 1) + real(r.angles[j]) + CRLF;
  text += " " + CRLF + " MINDIST = " + real(r.min_length) + CRLF + " MAXDIST = " + real(r.max_length) + CRLF + " " +
          CRLF + " BAR FORCES:" + CRLF;
  for (int b = 0; b < truss::BARS_COUNT; ++b) text += number(b + 1) + real(r.forces[b]) + CRLF;
  return text + " " + CRLF + " BAR RADII:" + CRLF + radii_records(r);
}

std::string plot_output(const truss::Result& r) {
  std::string text = " XY COORDINATES OF TRUSS PLOTTING" + CRLF + " " + CRLF;
  for (const truss::Point& p : r.outline) text += fixed(p.x, 15, 5) + fixed(p.y, 15, 5) + CRLF;
  return text;
}

// ------------------------------------------------------------ bits

bool same(const beam::Result& a, const beam::Result& b) {
  if (std::bit_cast<std::uint32_t>(a.volume) != std::bit_cast<std::uint32_t>(b.volume)) return false;
  for (int k = 0; k < beam::CONSTRAINTS; ++k)
    if (std::bit_cast<std::uint32_t>(a.constraints[k]) != std::bit_cast<std::uint32_t>(b.constraints[k])) return false;
  return true;
}

bool same(const truss::Result& a, const truss::Result& b) {
  auto eq = [](float x, float y) { return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y); };
  bool ok = eq(a.weight, b.weight) && eq(a.min_length, b.min_length) && eq(a.max_length, b.max_length) &&
            eq(a.reference_radius, b.reference_radius) && a.guards == b.guards && a.kinds == b.kinds &&
            eq(a.equilibrium_residual, b.equilibrium_residual) && a.sound == b.sound;
  for (int j = 0; j < truss::ANGLES_COUNT; ++j) ok = ok && eq(a.angles[j], b.angles[j]);
  for (int i = 0; i < truss::BARS_COUNT; ++i)
    ok = ok && eq(a.forces[i], b.forces[i]) && eq(a.radii[i], b.radii[i]) && eq(a.lengths[i], b.lengths[i]) &&
         eq(a.inner_radii[i], b.inner_radii[i]) && eq(a.bar_weights[i], b.bar_weights[i]);
  for (int n = 0; n < truss::NODES; ++n)
    ok = ok && eq(a.node_positions[n].x, b.node_positions[n].x) && eq(a.node_positions[n].y, b.node_positions[n].y);
  for (int k = 0; k < truss::OUTLINE_POINTS; ++k)
    ok = ok && eq(a.outline[k].x, b.outline[k].x) && eq(a.outline[k].y, b.outline[k].y);
  return ok;
}

constexpr int PROGRAM_DESIGNS = 150;
const unsigned THREAD_COUNTS[] = {1, 2, 3, 0};

// ------------------------------------------------------------ tests

TEST(LibraryAgainstProgram, BeamResultsAreTheProgramsFiles) {
  Values v(20261221);
  std::vector<beam::Design> designs;
  for (int i = 0; i < PROGRAM_DESIGNS; ++i) designs.push_back(random_beam(v));
  ScratchDir dir;
  for (const beam::Design& d : designs) {
    dir.write("BeamIn.txt", beam_input(d));
    const auto run = run_program(STEPSPAN_PROGRAM, dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err << beam_input(d);
    ASSERT_EQ(dir.read("BeamOut.txt"), beam_output(beam::evaluate(d))) << beam_input(d);
  }
}

TEST(LibraryAgainstProgram, TrussResultsAreTheProgramsFiles) {
  Values v(7);
  ScratchDir dir;
  for (int i = 0; i < PROGRAM_DESIGNS; ++i) {
    const truss::Design d = random_truss(v);
    dir.write("weight.inp", truss_input(d));
    const auto run = run_program(LATTICEMASS_PROGRAM, dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err << truss_input(d);
    const truss::Result r = truss::evaluate(d);
    ASSERT_EQ(dir.read("weight.out"), weight_output(r)) << truss_input(d);
    ASSERT_EQ(dir.read("trussplot.out"), plot_output(r)) << truss_input(d);
    ASSERT_EQ(dir.read("barradii.out"), radii_records(r)) << truss_input(d);
  }
}

TEST(Batch, SameBitsAsTheSingleFormAtEveryThreadCount) {
  Values v(99);
  std::vector<beam::Design> beams;
  std::vector<truss::Design> trusses;
  for (int i = 0; i < 1001; ++i) {
    beams.push_back(random_beam(v));
    trusses.push_back(random_truss(v));
  }
  for (unsigned threads : THREAD_COUNTS) {
    std::vector<beam::Result> br(beams.size());
    std::vector<truss::Result> tr(trusses.size());
    beam::evaluate(beams, br, threads);
    truss::evaluate(trusses, tr, threads);
    for (std::size_t i = 0; i < beams.size(); ++i) {
      ASSERT_TRUE(same(br[i], beam::evaluate(beams[i]))) << "beam design " << i << ", threads " << threads;
      ASSERT_TRUE(same(tr[i], truss::evaluate(trusses[i]))) << "truss design " << i << ", threads " << threads;
    }
  }
}

// The copies of the batches' lanes this CPU runs (the baseline always, AVX2
// on an x86-64 that has it), each forced in turn by a test; the target the
// process chose is put back after.
struct LanesTargets {
  std::vector<structural::detail::LanesTarget> available;
  structural::detail::LanesTarget chosen = structural::detail::lanes_target();
  LanesTargets() {
    for (auto target : {structural::detail::LanesTarget::baseline, structural::detail::LanesTarget::avx2})
      if (structural::detail::lanes_target_available(target)) available.push_back(target);
  }
  ~LanesTargets() { structural::detail::force_lanes_target(chosen); }
};

// The beam batch evaluates designs in the lanes of vector registers: every
// lane must give the single form's bits whatever its neighbours hold. Values
// drawn from ordinary sizes and from the edges of single precision (zeros of
// both signs, the smallest subnormal, the largest float, infinities, NaNs of
// either sign with payloads), in an odd number of designs so that the last
// group is short.
TEST(Batch, BeamLanesGiveTheSingleFormsBitsOnWildValues) {
  static const float WILD[] = {0.0f,
                               -0.0f,
                               1.4e-45f,
                               -1.4e-45f,
                               1.1754942e-38f,
                               3.4028235e38f,
                               -3.4028235e38f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::bit_cast<float>(0x7fc00001u),
                               std::bit_cast<float>(0xffc12345u),
                               std::bit_cast<float>(0x7f800abcu),
                               1e-20f,
                               1e20f,
                               -3.0f};
  std::mt19937 rng(2024);
  std::vector<beam::Design> designs(20011);
  for (beam::Design& d : designs) {
    for (int k = 0; k < beam::SEGMENTS; ++k) {
      d.heights[k] = rng() % 8 == 0 ? WILD[rng() % std::size(WILD)] : 1.0f + float(rng() % 8000) / 100.0f;
      d.widths[k] = rng() % 8 == 0 ? WILD[rng() % std::size(WILD)] : 0.5f + float(rng() % 600) / 100.0f;
    }
  }
  // Every copy of the lanes this CPU runs, each start of the designs in a
  // group of four lanes, one thread and all.
  const LanesTargets targets;
  for (const structural::detail::LanesTarget target : targets.available) {
    ASSERT_TRUE(structural::detail::force_lanes_target(target));
    for (unsigned threads : {1u, 0u}) {
      for (std::size_t offset : {0u, 1u, 2u, 3u}) {
        const std::span<const beam::Design> some = std::span<const beam::Design>(designs).subspan(offset);
        std::vector<beam::Result> results(some.size());
        beam::evaluate(some, results, threads);
        for (std::size_t i = 0; i < some.size(); ++i)
          ASSERT_TRUE(same(results[i], beam::evaluate(some[i])))
              << "design " << offset + i << ", threads " << threads << ", target " << int(target);
      }
    }
  }
}

// The truss's lanes (the path the batch form is to take) evaluate the
// forces of designs in the lanes of vector registers, the branches (the floors, the flat tip, the signs of the lever
// arms) as selects of each lane: every lane must give the single form's
// bits, guards and soundness included, whatever its neighbours hold. Shapes
// well formed, flat, folded and on the chord, panel lengths, heights and
// loads over many scales, any value now and then replaced by an edge of
// single precision (zeros, subnormals, the largest float, infinities, NaNs
// with payloads) or by random bits, in an odd number of designs so that the
// last group is short. Every guard must act in some of them.
TEST(Batch, TrussLanesGiveTheSingleFormsBitsOnWildValues) {
  static const float WILD[] = {0.0f,
                               -0.0f,
                               1.4e-45f,
                               -1.4e-45f,
                               1.1754942e-38f,
                               3.4028235e38f,
                               -3.4028235e38f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::bit_cast<float>(0x7fc00001u),
                               std::bit_cast<float>(0xffc12345u),
                               std::bit_cast<float>(0x7f800abcu),
                               1e-20f,
                               1e20f,
                               1e-8f,
                               5e-7f,
                               -3.0f};
  std::mt19937 rng(2025);
  const auto uniform = [&](float low, float high) { return low + (high - low) * float(rng() % 100000) / 1e5f; };
  std::vector<truss::Design> designs(20011);
  for (truss::Design& d : designs) {
    const unsigned shape = rng() % 4;
    for (int k = 0; k < truss::DESIGN_NODES_COUNT; ++k) {
      d.nodes[k] = {6.5f - float(k) + uniform(-0.7f, 0.7f), 0.3f + 0.12f * float(k) + uniform(-0.4f, 0.4f)};
      if (shape == 1 && rng() % 3 == 0) d.nodes[k].y = rng() % 2 ? 0.0f : -d.nodes[k].y;
      if (shape == 1 && rng() % 5 == 0) d.nodes[k].x = float(6 - k);
    }
    const float scale = std::pow(10.0f, uniform(-4.0f, 4.0f));
    d.panel_length = uniform(0.1f, 4.0f) * (shape == 2 ? scale : 1.0f);
    d.height = uniform(0.1f, 4.0f) * (shape == 3 ? scale : 1.0f);
    for (float& load : d.loads) load = uniform(-20000.0f, 6000.0f) * (shape == 0 ? scale : 1.0f);
    float* values[truss::DESIGN_VALUES];
    int n = 0;
    for (truss::Point& node : d.nodes) {
      values[n++] = &node.x;
      values[n++] = &node.y;
    }
    values[n++] = &d.panel_length;
    values[n++] = &d.height;
    for (float& load : d.loads) values[n++] = &load;
    for (float* value : values) {
      const unsigned roll = rng() % 40;
      if (roll == 0) *value = WILD[rng() % std::size(WILD)];
      if (roll == 1) *value = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    }
  }
  std::uint32_t guards = 0;
  int sound = 0, nan = 0;
  std::vector<truss::Result> expected;
  for (const truss::Design& d : designs) {
    expected.push_back(truss::evaluate(d));
    guards |= expected.back().guards;
    sound += expected.back().sound;
    nan += expected.back().weight != expected.back().weight;
  }
  // Each copy of the lanes this CPU can run.
  const LanesTargets targets;
  for (const structural::detail::LanesTarget target : targets.available) {
    ASSERT_TRUE(structural::detail::force_lanes_target(target));
    std::vector<truss::Result> results(designs.size());
    truss::detail::evaluate_in_lanes(designs.data(), results.data(), 0, designs.size());
    for (std::size_t i = 0; i < designs.size(); ++i)
      ASSERT_TRUE(same(results[i], expected[i])) << "design " << i << ", target " << int(target);
  }
  // Every branch of the analysis and the sizing acted in some lane, beside
  // lanes where it did not; sound results, unsound ones and NaN weights too.
  EXPECT_EQ(guards, truss::ALL_GUARDS);
  EXPECT_GT(sound, 0);
  EXPECT_LT(sound, int(designs.size()));
  EXPECT_GT(nan, 0);
}

truss::Design example_truss();

// The sizing in lanes: each bar's checks as selects, the tubes of all lanes
// and bars iterated together, several pairs side by side, each tube with its
// own count of updates. Designs whose loads and panel lengths span sixty
// decades, so that every way a bar is sized occurs, each next to designs
// sized otherwise (the order is shuffled): rods in tension, in compression
// (stress and buckling both asking for a rod, at zero force too), tubes
// asked for by either check or both, tubes kept at their start, tubes that
// use all their updates, radii raised to the lower limit. The table counts,
// from the single form's results and the sizing's own formulas, the bars of
// each way, and every way must occur; then the lanes and the batch must give
// the single form's bits for every design.
TEST(Batch, TrussLanesSizeEveryKindOfBarAsTheSingleFormDoes) {
  namespace sizing = truss::detail::sizing;
  std::mt19937 rng(77);
  const auto uniform = [&](float low, float high) { return low + (high - low) * float(rng() % 100000) / 1e5f; };
  std::vector<truss::Design> designs;
  for (int e = -30; e <= 30; ++e) {
    for (int copy = 0; copy < 12; ++copy) {
      truss::Design d = example_truss();
      for (truss::Point& node : d.nodes) node.y += uniform(-0.1f, 0.1f);
      const float scale = std::pow(10.0f, float(e) + uniform(-0.5f, 0.5f));
      switch (copy % 4) {
        case 0: for (float& load : d.loads) load *= scale; break;
        case 1: d.panel_length = std::pow(10.0f, float(e) / 6.0f); break;
        case 2:
          d.panel_length = std::pow(10.0f, float(e) / 6.0f);
          for (float& load : d.loads) load *= std::pow(10.0f, -float(e) / 2.0f);
          break;
        default:
          for (float& load : d.loads) load = rng() % 3 == 0 ? 0.0f : load * scale * uniform(-0.5f, 1.5f);
      }
      designs.push_back(d);
    }
  }
  std::shuffle(designs.begin(), designs.end(), rng);

  enum Way { tension, zero_force, stress_rod_buckling_rod, stress_rod_buckling_tube, stress_tube_buckling_rod,
             stress_tube_buckling_tube, tube_kept, tube_unsettled, raised_to_limit, WAYS };
  static const char* const NAMES[WAYS] = {"tension", "zero force", "stress rod, buckling rod",
                                          "stress rod, buckling tube", "stress tube, buckling rod",
                                          "stress tube, buckling tube", "tube kept at its start",
                                          "tube unsettled", "radius raised to the lower limit"};
  int count[WAYS] = {};
  std::vector<truss::Result> expected;
  for (const truss::Design& d : designs) {
    const truss::Result r = truss::evaluate(d);
    expected.push_back(r);
    if (r.guards & truss::tube_unsettled) ++count[tube_unsettled];
    for (int b = 0; b < truss::BARS_COUNT; ++b) {
      const float F = r.forces[b];
      if (!(F == F)) continue;
      const float raised = r.kinds[b] == truss::BarKind::rod ? r.radii[b] : r.inner_radii[b];
      if (raised == static_cast<float>(double(r.reference_radius) * double(truss::MIN_RADIUS_FRACTION)) && F != 0.0f)
        ++count[raised_to_limit];
      if (F < 0.0f) {
        ++count[tension];
        continue;
      }
      if (F == 0.0f) ++count[zero_force];
      const bool stress_rod = truss::detail::stress_check<float>(F).solid;
      const float g = truss::detail::buckling_power(F, r.lengths[b]);
      const bool buckling_rod = g <= sizing::T4;
      ++count[stress_rod ? (buckling_rod ? stress_rod_buckling_rod : stress_rod_buckling_tube)
                         : (buckling_rod ? stress_tube_buckling_rod : stress_tube_buckling_tube)];
      if (!buckling_rod && static_cast<float>(truss::detail::tubes::START_POWERS - double(g)) < sizing::TOLERANCE)
        ++count[tube_kept];
    }
  }
  for (int w = 0; w < WAYS; ++w) EXPECT_GT(count[w], 0) << "no bar sized by way: " << NAMES[w];

  const LanesTargets targets;
  for (const structural::detail::LanesTarget target : targets.available) {
    ASSERT_TRUE(structural::detail::force_lanes_target(target));
    std::vector<truss::Result> lanes(designs.size()), batch(designs.size());
    truss::detail::evaluate_in_lanes(designs.data(), lanes.data(), 0, designs.size());
    truss::evaluate(designs, batch, 1);
    for (std::size_t i = 0; i < designs.size(); ++i) {
      ASSERT_TRUE(same(lanes[i], expected[i])) << "design " << i << " in lanes, target " << int(target);
      ASSERT_TRUE(same(batch[i], expected[i])) << "design " << i << " in the batch, target " << int(target);
    }
  }
}

TEST(Batch, MismatchedSpansAreRejectedBeforeAnyWork) {
  std::vector<beam::Design> beams(3);
  std::vector<beam::Result> too_few(2);
  try {
    beam::evaluate(beams, too_few);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "structural::beam::evaluate: 3 designs but 2 results");
  }
  std::vector<truss::Design> trusses(1);
  std::vector<truss::Result> too_many(4);
  EXPECT_THROW(truss::evaluate(trusses, too_many, 0), std::invalid_argument);
  // No designs is no work, at any thread count.
  std::vector<truss::Design> none;
  std::vector<truss::Result> no_results;
  EXPECT_NO_THROW(truss::evaluate(none, no_results, 8));
  // More threads than designs.
  std::vector<truss::Result> one(1);
  truss::evaluate(trusses, one, 64);
  EXPECT_TRUE(same(one[0], truss::evaluate(trusses[0])));
}

truss::Design example_truss();

// Batches in a child process whose address space leaves room for a few
// thread stacks only, where a thousand threads cannot start: the batch runs
// on the threads that did start and gives the single form's bits. A batch
// runs on no more threads than it has designs, whatever count it is given:
// three designs on a thousand threads, or a million.
TEST(Batch, ThreadsUnderAnAddressSpaceLimit) {
  if (test_support::SANITIZED) GTEST_SKIP() << "sanitizer runtimes cannot run under an address-space limit";
  if (test_support::EMULATED) GTEST_SKIP() << "qemu's user-mode emulation keeps address-space limits off the program";
  struct Case {
    std::size_t designs;
    unsigned threads;
  };
  for (const Case c : {Case{20000, 1000}, Case{20000, 0}, Case{3, 1000}, Case{3, 1000000}}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{256u << 20, 256u << 20};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
      std::vector<truss::Design> designs(c.designs, example_truss());
      std::vector<truss::Result> results(designs.size());
      try {
        truss::evaluate(designs, results, c.threads);
      } catch (const std::exception&) {
        _exit(1);
      }
      for (const truss::Result& r : results)
        if (!same(r, truss::evaluate(designs[0]))) _exit(4);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.designs << " designs on " << c.threads << " threads; 1: an exception; "
                                      << "3: no limit; 4: other bits";
  }
}

// Threads that the system will not start, injected: none, one or a few of
// those a batch asks for start, on the kept threads (in a child, whose
// first batch starts them) and on threads started for one batch (more than
// one per core). Each batch runs on those that did start, with the single
// form's bits, and a later batch starts the kept threads it still lacks.
TEST(Batch, ThreadsThatCannotStartAreDoneWithout) {
  Values v(17);
  std::vector<truss::Design> designs;
  for (int i = 0; i < 3000; ++i) designs.push_back(random_truss(v));
  std::vector<truss::Result> expected;
  for (const truss::Design& d : designs) expected.push_back(truss::evaluate(d));
  auto batch_is_same = [&](unsigned threads) {
    std::vector<truss::Result> results(designs.size());
    truss::evaluate(designs, results, threads);
    for (std::size_t i = 0; i < designs.size(); ++i)
      if (!same(results[i], expected[i])) return false;
    return true;
  };
  const unsigned cores = structural::cores();
  for (int starts : {0, 1, 3}) {
    structural::detail::limit_thread_starts(starts);
    EXPECT_TRUE(batch_is_same(cores + 4)) << starts << " threads started";
    structural::detail::limit_thread_starts(-1);
  }
  if (test_support::SANITIZED) return;  // the sanitizers do not follow a forked threaded process
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int failed = 0;
    for (int starts : {0, 1, 3}) {
      structural::detail::limit_thread_starts(starts);
      failed |= batch_is_same(0) ? 0 : 1;
      failed |= batch_is_same(cores) ? 0 : 2;
    }
    structural::detail::limit_thread_starts(-1);
    failed |= batch_is_same(0) ? 0 : 4;
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

#ifdef __linux__
// The threads of this process, from /proc/self/task.
std::size_t process_threads() {
  std::size_t count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(tasks)) count += e->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

// In a child, which starts with one thread: batches too small to pay for
// another thread (a few beam designs on any count, a few truss designs at one
// per core) start none; a large batch starts no more than one per core.
TEST(Batch, SmallBatchesStayOnTheCallersThread) {
  if (test_support::SANITIZED) GTEST_SKIP() << "the sanitizers do not follow a forked threaded process";
  if (test_support::EMULATED) GTEST_SKIP() << "qemu's user-mode emulation runs threads of its own";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (process_threads() != 1) _exit(3);
    std::vector<beam::Design> beams(200, beam::Design{{60, 55, 50, 45, 40}, {3, 3, 3, 3, 3}});
    std::vector<beam::Result> beam_results(beams.size());
    beam::evaluate(beams, beam_results, 64);
    std::vector<truss::Design> trusses(20, example_truss());
    std::vector<truss::Result> truss_results(trusses.size());
    truss::evaluate(trusses, truss_results, 0);
    if (process_threads() != 1) _exit(1);
    trusses.resize(20000, example_truss());
    truss_results.resize(trusses.size());
    truss::evaluate(trusses, truss_results, 0);
    const std::size_t threads = process_threads();
    if (threads > structural::cores() || (structural::cores() > 1 && threads < 2)) _exit(2);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "status " << status << " (1: a small batch started threads; 2: a large one did not, or too many; "
      << "3: the child had other threads)";
}
#endif

// The core count is the affinity mask's: a child confined to one CPU, then
// to two where there are two, counts them, and its batches at one thread
// per core give the single form's bits.
TEST(Threads, CoresAreTheAffinityMasks) {
#ifdef __linux__
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(structural::cores(), static_cast<unsigned>(CPU_COUNT(&all)));
  if (test_support::SANITIZED) return;
  for (int wanted : {1, 2}) {
    if (CPU_COUNT(&all) < wanted) continue;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      cpu_set_t some;
      CPU_ZERO(&some);
      for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu)
        if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &some), ++taken;
      if (sched_setaffinity(0, sizeof some, &some) != 0) _exit(3);
      if (structural::cores() != static_cast<unsigned>(wanted)) _exit(1);
      std::vector<truss::Design> designs(2000, example_truss());
      std::vector<truss::Result> results(designs.size());
      truss::evaluate(designs, results, 0);
      for (const truss::Result& r : results)
        if (!same(r, truss::evaluate(designs[0]))) _exit(2);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << wanted << " CPUs: status " << status;
  }
#else
  EXPECT_GE(structural::cores(), 1u);
#endif
}

// Batches from two callers at once (one on the kept threads, the other on
// threads of its own), then in a forked child, which has none of its
// parent's threads: every batch gives the single form's bits.
TEST(Batch, BatchesAtOnceAndInAForkedChild) {
  Values v(3);
  std::vector<truss::Design> designs;
  for (int i = 0; i < 300; ++i) designs.push_back(random_truss(v));
  std::vector<truss::Result> expected;
  for (const truss::Design& d : designs) expected.push_back(truss::evaluate(d));
  auto batches = [&](unsigned threads, bool& ok) {
    std::vector<truss::Result> results(designs.size());
    for (int round = 0; round < 20 && ok; ++round) {
      truss::evaluate(designs, results, threads);
      for (std::size_t i = 0; i < designs.size() && ok; ++i) ok = same(results[i], expected[i]);
    }
  };
  bool ok_a = true, ok_b = true;
  std::thread a(batches, 0u, std::ref(ok_a));
  std::thread b(batches, 3u, std::ref(ok_b));
  a.join();
  b.join();
  EXPECT_TRUE(ok_a);
  EXPECT_TRUE(ok_b);

  if (test_support::SANITIZED) return;  // the sanitizers do not follow a forked threaded process
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = true;
    batches(0, ok);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Two threads evaluate different designs at once, over and over, and each
// gets what it gets alone: no evaluation sees another's block.
TEST(Threads, ConcurrentEvaluationsDoNotMeet) {
  Values v(5);
  truss::Design a = random_truss(v);
  truss::Design b = random_truss(v);
  for (auto& n : a.nodes) n.y = 0.5f;  // two clearly different designs
  const truss::Result alone_a = truss::evaluate(a);
  const truss::Result alone_b = truss::evaluate(b);
  bool ok_a = true, ok_b = true;
  auto loop = [](const truss::Design& d, const truss::Result& expected, bool& ok) {
    for (int i = 0; i < 2000 && ok; ++i) ok = same(truss::evaluate(d), expected);
  };
  std::thread ta(loop, std::cref(a), std::cref(alone_a), std::ref(ok_a));
  std::thread tb(loop, std::cref(b), std::cref(alone_b), std::ref(ok_b));
  ta.join();
  tb.join();
  EXPECT_TRUE(ok_a);
  EXPECT_TRUE(ok_b);
}

// ------------------------------------------------------------ guards

truss::Design example_truss() {
  return {{{{6.5f, 0.30f}, {5.5f, 0.42f}, {4.5f, 0.54f}, {3.5f, 0.66f}, {2.5f, 0.78f}, {1.5f, 0.90f}}},
          1.0f,
          1.0f,
          {-5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f, -5000.0f}};
}

struct GuardCase {
  const char* what;
  truss::Design design;
  std::uint32_t expected;
};

std::vector<GuardCase> guard_cases() {
  std::vector<GuardCase> cases;
  auto add = [&](const char* what, auto change, std::uint32_t expected) {
    truss::Design d = example_truss();
    change(d);
    cases.push_back({what, d, expected});
  };
  // Node 3 on the chord, strictly inside panel 1's x range: the tip
  // divisor is 0, but no triangle is flat.
  add("node 3 on the chord", [](truss::Design& d) { d.nodes[0].y = 0.0f; }, truss::tip_on_chord | truss::area_floor);
  // Node 5 just above the chord: its lever arm is below the floor.
  add("node 5 barely above the chord", [](truss::Design& d) { d.nodes[1].y = 1e-7f; }, truss::lever_floor);
  // A flat triangle alone: node 5 midway on the line from node 2 (6, 0) to
  // node 3, all three nodes above or on the chord.
  add("flat panel triangle", [](truss::Design& d) { d.nodes[1] = {6.25f, 0.15f}; }, truss::area_floor);
  // Node 3 on node 2: bar 3 has length 0.
  add("design node on a chord node", [](truss::Design& d) { d.nodes[0] = {6.0f, 0.0f}; },
      truss::tip_on_chord | truss::area_floor | truss::length_floor);
  // Node 5 straight above node 2: bar 5 vertical.
  add("vertical diagonal", [](truss::Design& d) { d.nodes[1].x = 6.0f; }, truss::vertical_angle);
  // A tube whose inner radius lies just below the iteration's start of 0.2:
  // the updates stall one step above the root, where the residual rounds
  // to more than the tolerance.
  add("unsettled tube", [](truss::Design& d) { d.loads = {884096.8125f, 0, 0, 0, 0, 0, 0}; },
      truss::tube_unsettled);
  return cases;
}

TEST(Guards, EachFlagMarksTheGuardThatActed) {
  for (const GuardCase& c : guard_cases()) {
    const truss::Result r = truss::evaluate(c.design);
    EXPECT_EQ(r.guards, c.expected) << c.what;
    EXPECT_EQ(r.guards & ~truss::ALL_GUARDS, 0u) << c.what;
  }
}

TEST(Guards, NoneActOnWellShapedDesigns) {
  Values v(11);
  for (int i = 0; i < 500; ++i) {
    truss::Design d = example_truss();
    for (int k = 0; k < truss::DESIGN_NODES_COUNT; ++k)
      d.nodes[k] = {v.uniform(6.2f - float(k), 6.8f - float(k)), v.uniform(0.2f, 1.0f)};
    for (float& load : d.loads) load = v.uniform(-1e4f, 1e4f);
    d.panel_length = v.uniform(0.5f, 3.0f);
    d.height = v.uniform(0.5f, 3.0f);
    ASSERT_EQ(truss::evaluate(d).guards, 0u) << "design " << i;
  }
}

TEST(Result, NodesBarsAndKindsAsTheTablesSay) {
  const truss::Design d = example_truss();
  const truss::Result r = truss::evaluate(d);
  // Design node k at its factors times the scales; the chord at panel steps.
  for (int k = 0; k < truss::DESIGN_NODES_COUNT; ++k) {
    EXPECT_EQ(r.node_positions[truss::DESIGN_NODES[k] - 1].x, d.nodes[k].x);
    EXPECT_EQ(r.node_positions[truss::DESIGN_NODES[k] - 1].y, d.nodes[k].y);
  }
  EXPECT_EQ(r.node_positions[0].x, 7.0f);
  EXPECT_EQ(r.node_positions[truss::PINNED_NODE - 1].x, 0.0f);
  EXPECT_EQ(r.node_positions[truss::ROLLER_NODE - 1].y, 1.0f);
  // Each bar's length is the distance of its end nodes.
  for (int b = 0; b < truss::BARS_COUNT; ++b) {
    const truss::Point p = r.node_positions[truss::BARS[b][0] - 1];
    const truss::Point q = r.node_positions[truss::BARS[b][1] - 1];
    EXPECT_NEAR(r.lengths[b], std::hypot(double(p.x) - q.x, double(p.y) - q.y), 1e-6) << "bar " << b + 1;
    // A tension bar is a rod with its own radius; a tube reports the
    // reference radius.
    if (r.forces[b] < 0) {
      EXPECT_EQ(r.kinds[b], truss::BarKind::rod) << "bar " << b + 1;
    }
    if (r.kinds[b] == truss::BarKind::tube) {
      EXPECT_EQ(r.radii[b], r.reference_radius) << "bar " << b + 1;
    } else {
      EXPECT_GE(r.radii[b], 0.2f * r.reference_radius) << "bar " << b + 1;
    }
  }
}

// Each bar's weight from its own section: a rod's radius, a tube's inner
// radius (at least the lower limit) and wall; their sum in bar order, in
// single precision, is the weight, bit for bit.
TEST(Result, BarWeightsAddUpToTheWeight) {
  Values v(31);
  for (int i = 0; i < 300; ++i) {
    const truss::Design d = i == 0 ? example_truss() : random_truss(v);
    const truss::Result r = truss::evaluate(d);
    float sum = 0.0f;
    for (int b = 0; b < truss::BARS_COUNT; ++b) sum = static_cast<float>(double(r.bar_weights[b]) + double(sum));
    ASSERT_TRUE(std::bit_cast<std::uint32_t>(sum) == std::bit_cast<std::uint32_t>(r.weight) ||
                (std::isnan(sum) && std::isnan(r.weight)))
        << "design " << i;
    if (!std::isfinite(r.weight) || r.guards != 0) continue;
    const double pi = 3.1415927f, density = truss::DENSITY, t = truss::TUBE_WALL;
    for (int b = 0; b < truss::BARS_COUNT; ++b) {
      const double L = r.lengths[b];
      if (r.kinds[b] == truss::BarKind::rod) {
        EXPECT_EQ(r.inner_radii[b], 0.0f) << "bar " << b + 1;
        EXPECT_NEAR(r.bar_weights[b], pi * r.radii[b] * r.radii[b] * L * density, 1e-6 * r.weight) << "bar " << b + 1;
      } else {
        EXPECT_GE(r.inner_radii[b], static_cast<float>(double(r.reference_radius) * 0.2f)) << "bar " << b + 1;
        EXPECT_NEAR(r.bar_weights[b], pi * (2 * r.inner_radii[b] * t + t * t) * L * density, 1e-6 * r.weight)
            << "bar " << b + 1;
      }
    }
  }
}

// ------------------------------------------------------------ environment

// A caller that switched its floating-point environment (a program linked
// with -ffast-math flushes subnormals; another rounding mode) still gets the
// standard bits, and gets its own environment back.
TEST(Environment, CallersModesDoNotChangeTheBits) {
  // Subnormal widths and heights, where flushing changes every value.
  const beam::Design tiny = {{1e-39f, 2e-40f, 5.0f, 5.0f, 5.0f}, {3e-40f, 1e-41f, 1.0f, 1.0f, 1.0f}};
  truss::Design small = example_truss();
  for (float& load : small.loads) load = 1e-39f;
  const beam::Result beam_standard = beam::evaluate(tiny);
  const truss::Result truss_standard = truss::evaluate(small);

  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  EXPECT_TRUE(same(beam::evaluate(tiny), beam_standard));
  EXPECT_TRUE(same(truss::evaluate(small), truss_standard));
  std::vector<truss::Design> batch(40, small);
  std::vector<truss::Result> results(batch.size());
  truss::evaluate(batch, results, 3);
  for (const truss::Result& r : results) EXPECT_TRUE(same(r, truss_standard));
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
  std::fesetround(FE_TONEAREST);

#if defined(__SSE2_MATH__) || defined(__SSE_MATH__)
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | 0x8040u);  // flush to zero, denormals are zero
  EXPECT_TRUE(same(beam::evaluate(tiny), beam_standard));
  EXPECT_TRUE(same(truss::evaluate(small), truss_standard));
  EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u);
  _mm_setcsr(saved);
  // The modes do change these designs' values when the library does not
  // guard against them.
  _mm_setcsr(saved | 0x8040u);
  volatile float w = tiny.widths[0];
  volatile float h = tiny.heights[0];
  const float flushed = static_cast<float>(double(w) * double(h) * 100.0);
  _mm_setcsr(saved);
  EXPECT_EQ(flushed, 0.0f);
#endif
}

#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
// A caller that unmasked the traps gets infinities and NaNs, as in the
// programs, and no signal; its traps are enabled again afterwards.
TEST(Environment, UnmaskedTrapsDoNotStopAnEvaluation) {
  const beam::Design zero{};
  const beam::Result standard = beam::evaluate(zero);
  ASSERT_TRUE(std::isnan(standard.constraints[0]));
  if (feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW) == -1) GTEST_SKIP() << "traps cannot be enabled";
  const beam::Result trapped = beam::evaluate(zero);
  std::vector<beam::Design> batch(8, zero);
  std::vector<beam::Result> results(batch.size());
  beam::evaluate(batch, results, 2);
  const int enabled = fegetexcept();
  fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_TRUE(same(trapped, standard));
  for (const beam::Result& r : results) EXPECT_TRUE(same(r, standard));
  EXPECT_EQ(enabled & (FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
}
#endif

}  // namespace
