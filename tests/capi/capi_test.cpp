// The C interface from C++: what each call refuses and with which status,
// the problems' names and numbers as the C++ headers give them, and the
// batch forms' bits at every thread count. (The bits of every function
// against the C++ API, from C, Fortran and Python, are languages_test.cmake's.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <structural/beam_problem.hpp>
#include <structural/structural.h>
#include <structural/truss_problem.hpp>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/run_program.hpp"
#include "tests/support/sanitized.hpp"

namespace {

namespace beam = structural::beam;
namespace truss = structural::truss;

// The sum of the heights is 250 and each width is 3, so height times width sums to 750 over the
// five segments. The exact volume expected below, 75000, is 100 times that, so changing a number
// here breaks that check.
structural_beam_design beam_example() {
  return {{60, 55, 50, 45, 40}, {3, 3, 3, 3, 3}};
}

// Six nodes as x and y pairs, then panel length, height and seven loads: 21 values in all.
// RefusesWhatItCannotUse writes the same numbers out again for the C++ call, so the two places
// have to change together.
structural_truss_design truss_example() {
  return {{{6.5f, 0.30f}, {5.5f, 0.42f}, {4.5f, 0.54f}, {3.5f, 0.66f}, {2.5f, 0.78f}, {1.5f, 0.90f}},
          1,
          1,
          {-5000, -5000, -5000, -5000, -5000, -5000, -5000}};
}

TEST(CInterface, VersionIsTheHeaders) {
  EXPECT_EQ(structural_version(), unsigned(STRUCTURAL_VERSION));
  // The string has to be the three numbers joined by dots, with no prefix, suffix or padding: 1, 2
  // and 3 would give "1.2.3".
  EXPECT_EQ(std::string(structural_version_string()), std::to_string(STRUCTURAL_VERSION_MAJOR) + "." +
                                                          std::to_string(STRUCTURAL_VERSION_MINOR) + "." +
                                                          std::to_string(STRUCTURAL_VERSION_PATCH));
}

TEST(CInterface, EveryStatusHasItsOwnMessage) {
  // A set keeps one copy of equal strings, so two statuses sharing a message make it smaller than
  // the count expected below.
  std::set<std::string> messages;
  // Walking by increment relies on the statuses being consecutive numbers from 0. A new status
  // placed after STRUCTURAL_INTERNAL_ERROR would not be visited.
  for (structural_status s = STRUCTURAL_OK; s <= STRUCTURAL_INTERNAL_ERROR; ++s) {
    messages.insert(structural_status_message(s));
  }
  // The first number past the last status adds the fallback message, which must differ from every
  // real one.
  messages.insert(structural_status_message(STRUCTURAL_INTERNAL_ERROR + 1));
  // The statuses 0 to STRUCTURAL_INTERNAL_ERROR are one more than that last number, and the
  // fallback adds another. If the last status were 7, there would be 8 messages plus the fallback,
  // so 9.
  EXPECT_EQ(messages.size(), STRUCTURAL_INTERNAL_ERROR + 2u);
  EXPECT_STREQ(structural_status_message(12345), "unknown status");
}

// The example designs give the example results, and every argument that
// cannot be used is refused with its status and nothing written.
TEST(CInterface, RefusesWhatItCannotUse) {
  structural_beam_design b = beam_example();
  structural_truss_design t = truss_example();
  structural_beam_result br[2];
  structural_truss_result tr[2];
  structural_beam_design_d bd{{60, 55, 50, 45, 40}, {3, 3, 3, 3, 3}};
  structural_beam_derivatives bdr;
  double x[12] = {6.5, 0.30, 5.5, 0.42, 4.5, 0.54, 3.5, 0.66, 2.5, 0.78, 1.5, 0.90};
  structural_beam_problem_values bv[2];
  structural_truss_problem_values tv[2];
  structural_truss_problem_settings settings;
  // The table of cases below passes these settings to the truss problem calls, so they must be
  // valid for a size mismatch to be the only thing wrong there.
  ASSERT_EQ(structural_truss_problem_default_settings(&settings), STRUCTURAL_OK);
  // Starts null so that the check at the end can tell whether a refused name lookup stored
  // something.
  const char* name = nullptr;
  double bounds[2][27];

  ASSERT_EQ(structural_beam_evaluate(&b, br), STRUCTURAL_OK);
  EXPECT_EQ(br[0].volume, 75000.0f);
  ASSERT_EQ(structural_truss_evaluate(&t, tr), STRUCTURAL_OK);
  // The expected weight is computed by the C++ API from the same numbers, and the floats are
  // compared exactly, with no tolerance.
  EXPECT_EQ(tr[0].weight, truss::evaluate(truss::Design{
                                              {{{6.5f, 0.30f}, {5.5f, 0.42f}, {4.5f, 0.54f}, {3.5f, 0.66f},
                                                {2.5f, 0.78f}, {1.5f, 0.90f}}},
                                              1,
                                              1,
                                              {-5000, -5000, -5000, -5000, -5000, -5000, -5000}})
                              .weight);
  EXPECT_EQ(tr[0].sound, 1u);

  struct Case {
    const char* what;
    // Holds the status already returned: the calls run while the table is being built, in the
    // order listed, and the loop afterwards only compares.
    structural_status got;
    structural_status expected;
  };
  // Batch calls take an array, its count, the results, their count and a thread count. Sizes are
  // wrong by a little or by a whole vector: 2 beam vectors need 20 values, so 19 and 10 are both
  // refused, and 1 truss vector needs 12, not 13. Some counts exceed the arrays really passed,
  // such as 2 designs at &t, so the mismatch has to be found before any element is read. Indices
  // 10 and 27 are the first past the end. An empty batch is accepted even with null arrays.
  const Case cases[] = {
      {"beam, no design", structural_beam_evaluate(nullptr, br), STRUCTURAL_NULL_POINTER},
      {"beam, no result", structural_beam_evaluate(&b, nullptr), STRUCTURAL_NULL_POINTER},
      {"truss, no result", structural_truss_evaluate(&t, nullptr), STRUCTURAL_NULL_POINTER},
      {"beam derivatives, no design", structural_beam_derivatives_of(nullptr, &bdr), STRUCTURAL_NULL_POINTER},
      {"truss derivatives, no result", structural_truss_derivatives_of(nullptr, nullptr), STRUCTURAL_NULL_POINTER},
      {"beam batch, 1 design 2 results", structural_beam_evaluate_batch(&b, 1, br, 2, 1), STRUCTURAL_SIZE_MISMATCH},
      {"truss batch, 2 designs 1 result", structural_truss_evaluate_batch(&t, 2, tr, 1, 1),
       STRUCTURAL_SIZE_MISMATCH},
      {"truss batch, 1 design no results", structural_truss_evaluate_batch(&t, 1, tr, 0, 1),
       STRUCTURAL_SIZE_MISMATCH},
      {"beam derivatives batch, 2 designs 1 result", structural_beam_derivatives_batch(&bd, 2, &bdr, 1, 1),
       STRUCTURAL_SIZE_MISMATCH},
      {"beam batch, no designs", structural_beam_evaluate_batch(nullptr, 1, br, 1, 1), STRUCTURAL_NULL_POINTER},
      {"truss batch, no results", structural_truss_evaluate_batch(&t, 1, nullptr, 1, 1), STRUCTURAL_NULL_POINTER},
      {"empty batch without arrays", structural_truss_evaluate_batch(nullptr, 0, nullptr, 0, 0), STRUCTURAL_OK},
      {"beam problem, 19 values for 2 vectors", structural_beam_problem_evaluate_batch(x, 19, bv, 2, 1),
       STRUCTURAL_SIZE_MISMATCH},
      {"beam problem, 10 values for 2 vectors", structural_beam_problem_evaluate_batch(x, 10, bv, 2, 1),
       STRUCTURAL_SIZE_MISMATCH},
      {"truss problem, 13 values for 1 vector", structural_truss_problem_evaluate_batch(&settings, x, 13, tv, 1, 1),
       STRUCTURAL_SIZE_MISMATCH},
      {"truss problem, no settings", structural_truss_problem_evaluate(nullptr, x, tv), STRUCTURAL_NULL_POINTER},
      {"truss problem batch, no settings", structural_truss_problem_evaluate_batch(nullptr, x, 12, tv, 1, 1),
       STRUCTURAL_NULL_POINTER},
      {"beam problem, no vector", structural_beam_problem_evaluate(nullptr, bv), STRUCTURAL_NULL_POINTER},
      {"variable name beyond the last", structural_beam_problem_variable_name(10, &name),
       STRUCTURAL_INDEX_OUT_OF_RANGE},
      {"constraint name beyond the last", structural_truss_problem_constraint_name(27, &name),
       STRUCTURAL_INDEX_OUT_OF_RANGE},
      {"variable name, nowhere to put it", structural_truss_problem_variable_name(0, nullptr),
       STRUCTURAL_NULL_POINTER},
      {"bounds, no upper", structural_beam_problem_bounds(bounds[0], nullptr), STRUCTURAL_NULL_POINTER},
      {"start, nowhere", structural_truss_problem_start(nullptr), STRUCTURAL_NULL_POINTER},
      {"default settings, nowhere", structural_truss_problem_default_settings(nullptr), STRUCTURAL_NULL_POINTER},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // The two lookups beyond the last index were given this pointer and must have left it alone.
  EXPECT_EQ(name, nullptr);
}

// Settings outside the documented range, each refused by both forms.
TEST(CInterface, RefusesBadSettings) {
  // These are constexpr so that the lambdas below can use their values without capturing them. A
  // lambda with a capture would not convert to the plain function pointer in Case.
  constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    void (*change)(structural_truss_problem_settings&);
  };
  // Each entry spoils one field of otherwise default settings, so the refusal can only come from
  // that field. NaN has its own entries because every ordered comparison with it is false: a test
  // such as "refuse if min_length <= 0" would let it through. The 0.2 entry depends on the default
  // min_length being no smaller than 0.2.
  const Case cases[] = {
      {"min_length 0", [](structural_truss_problem_settings& s) { s.min_length = 0; }},
      {"min_length negative", [](structural_truss_problem_settings& s) { s.min_length = -0.3; }},
      {"min_length NaN", [](structural_truss_problem_settings& s) { s.min_length = nan; }},
      {"min_length infinite", [](structural_truss_problem_settings& s) { s.min_length = inf; }},
      {"max_length below min_length", [](structural_truss_problem_settings& s) { s.max_length = 0.2; }},
      {"max_length NaN", [](structural_truss_problem_settings& s) { s.max_length = nan; }},
      {"height_margin NaN", [](structural_truss_problem_settings& s) { s.height_margin = nan; }},
      {"step_margin infinite", [](structural_truss_problem_settings& s) { s.step_margin = inf; }},
      {"clearance_margin -infinite", [](structural_truss_problem_settings& s) { s.clearance_margin = -inf; }},
      {"shape_margin NaN", [](structural_truss_problem_settings& s) { s.shape_margin = nan; }},
      {"reserved not 0", [](structural_truss_problem_settings& s) { s.reserved = 1; }},
  };
  // A usable vector, shared by all the calls here, so that the settings decide the status.
  const double x[12] = {6.5, 0.30, 5.5, 0.42, 4.5, 0.54, 3.5, 0.66, 2.5, 0.78, 1.5, 0.90};
  for (const Case& c : cases) {
    // Fresh defaults in every round keep one case's change from leaking into the next.
    structural_truss_problem_settings s;
    ASSERT_EQ(structural_truss_problem_default_settings(&s), STRUCTURAL_OK);
    c.change(s);
    structural_truss_problem_values v;
    EXPECT_EQ(structural_truss_problem_evaluate(&s, x, &v), STRUCTURAL_BAD_SETTINGS) << c.what;
    // 12 values for 1 vector is a matching size, so the batch form cannot answer with
    // STRUCTURAL_SIZE_MISMATCH instead.
    EXPECT_EQ(structural_truss_problem_evaluate_batch(&s, x, 12, &v, 1, 1), STRUCTURAL_BAD_SETTINGS) << c.what;
  }
  // At the edges of the range: a subnormal min_length, and max_length just
  // above it.
  structural_truss_problem_settings s;
  ASSERT_EQ(structural_truss_problem_default_settings(&s), STRUCTURAL_OK);
  s.min_length = std::numeric_limits<double>::denorm_min();
  // Doubling the smallest positive double is exact and gives the very next one, so max_length is
  // greater by the least possible step. A check that used a tolerance, or treated subnormals as
  // zero, would refuse this pair.
  s.max_length = 2 * s.min_length;
  structural_truss_problem_values v;
  EXPECT_EQ(structural_truss_problem_evaluate(&s, x, &v), STRUCTURAL_OK);
  // The settings the library's own check refuses, the C interface refuses.
  s.max_length = s.min_length;
  // Only max_length changed since the accepted call, so this shows that the bound is strict: equal
  // lengths are refused.
  EXPECT_EQ(structural_truss_problem_evaluate(&s, x, &v), STRUCTURAL_BAD_SETTINGS);
  // The equal lengths left from the step above would be refused by themselves, so the defaults are
  // restored before panel_length is tried alone.
  ASSERT_EQ(structural_truss_problem_default_settings(&s), STRUCTURAL_OK);
  s.panel_length = 0.0f;
  EXPECT_EQ(structural_truss_problem_evaluate(&s, x, &v), STRUCTURAL_BAD_SETTINGS);
}

TEST(CInterface, ProblemsAreTheCppHeaders) {
  // Has no initial value; each read follows an ASSERT_EQ that the lookup succeeded, and a failure
  // there leaves the test.
  const char* name;
  for (std::size_t k = 0; k < beam::problem::VARIABLES; ++k) {
    ASSERT_EQ(structural_beam_problem_variable_name(k, &name), STRUCTURAL_OK);
    EXPECT_EQ(name, beam::problem::NAMES[k]);
  }
  for (std::size_t k = 0; k < beam::CONSTRAINTS; ++k) {
    ASSERT_EQ(structural_beam_problem_constraint_name(k, &name), STRUCTURAL_OK);
    EXPECT_EQ(name, beam::problem::CONSTRAINT_NAMES[k]);
  }
  for (std::size_t k = 0; k < truss::problem::VARIABLES; ++k) {
    ASSERT_EQ(structural_truss_problem_variable_name(k, &name), STRUCTURAL_OK);
    EXPECT_EQ(name, truss::problem::NAMES[k]);
  }
  for (std::size_t k = 0; k < truss::problem::CONSTRAINTS; ++k) {
    ASSERT_EQ(structural_truss_problem_constraint_name(k, &name), STRUCTURAL_OK);
    EXPECT_EQ(name, truss::problem::CONSTRAINT_NAMES[k]);
  }
  // Sized for the larger problem: the truss has 12 variables and the beam 10, so the beam calls
  // fill only the first 10 places. The scales are asked for the beam alone.
  double lower[12], upper[12], start[12], scales[21];
  ASSERT_EQ(structural_beam_problem_bounds(lower, upper), STRUCTURAL_OK);
  ASSERT_EQ(structural_beam_problem_start(start), STRUCTURAL_OK);
  ASSERT_EQ(structural_beam_problem_constraint_scales(scales), STRUCTURAL_OK);
  for (int k = 0; k < beam::problem::VARIABLES; ++k) {
    EXPECT_EQ(lower[k], beam::problem::LOWER[k]);
    EXPECT_EQ(upper[k], beam::problem::UPPER[k]);
    EXPECT_EQ(start[k], beam::problem::START[k]);
  }
  for (int k = 0; k < beam::CONSTRAINTS; ++k) EXPECT_EQ(scales[k], beam::problem::CONSTRAINT_SCALES[k]);
  // Overwrites the beam's bounds, and the next call its start, so the beam comparisons have to be
  // finished by now.
  ASSERT_EQ(structural_truss_problem_bounds(lower, upper), STRUCTURAL_OK);
  ASSERT_EQ(structural_truss_problem_start(start), STRUCTURAL_OK);
  for (int k = 0; k < truss::problem::VARIABLES; ++k) {
    EXPECT_EQ(lower[k], truss::problem::LOWER[k]);
    EXPECT_EQ(upper[k], truss::problem::UPPER[k]);
    EXPECT_EQ(start[k], truss::problem::START[k]);
  }
  structural_truss_problem_settings s;
  ASSERT_EQ(structural_truss_problem_default_settings(&s), STRUCTURAL_OK);
  // A default-constructed C++ Settings is the reference, so a default changed on one side only
  // fails here.
  const truss::problem::Settings d;
  EXPECT_EQ(s.panel_length, d.panel_length);
  EXPECT_EQ(s.height, d.height);
  for (int m = 0; m < truss::LOADS; ++m) EXPECT_EQ(s.loads[m], d.loads[m]);
  // Compared with a plain 0, not with a C++ member. Any other default would be unusable, since
  // RefusesBadSettings expects a reserved of 1 to be refused.
  EXPECT_EQ(s.reserved, 0u);
  EXPECT_EQ(s.min_length, d.min_length);
  EXPECT_EQ(s.max_length, d.max_length);
  EXPECT_EQ(s.height_margin, d.height_margin);
  EXPECT_EQ(s.step_margin, d.step_margin);
  EXPECT_EQ(s.clearance_margin, d.clearance_margin);
  EXPECT_EQ(s.shape_margin, d.shape_margin);
}

// The problems' Jacobians through the C interface are the C++ API's, byte
// for byte, in the single and the batch form, on vectors in and beyond the
// box; their patterns are the C++ patterns; bad sizes and settings are
// statuses.
TEST(CInterface, ProblemJacobiansAreTheCppApis) {
  namespace bp = beam::problem;
  namespace tp = truss::problem;
  constexpr std::size_t count = 300;
  // Vectors lie end to end in one flat array: vector i starts at i times VARIABLES, which is how
  // the batch calls and the loop below address them.
  std::vector<double> xb(count * bp::VARIABLES), xt(count * tp::VARIABLES);
  for (std::size_t i = 0; i < xb.size(); ++i) {
    const std::size_t k = i % bp::VARIABLES;
    // The multiplier scatters the fractions without a random generator, so every run has the same
    // vectors. Dividing a remainder of 0 to 999 by 900 gives fractions from 0 to 1.11, so some
    // values pass the upper bound by up to 11% of the range. For i = 1 the remainder is 919 and
    // the fraction 1.021, just outside; for i = 0 it is 0, the lower bound itself.
    xb[i] = bp::LOWER[k] + (bp::UPPER[k] - bp::LOWER[k]) * double((i * 7919) % 1000) / 900.0;
  }
  for (std::size_t i = 0; i < xt.size(); ++i) {
    const std::size_t k = i % tp::VARIABLES;
    // The same scheme with another multiplier: i = 1 leaves 729, a fraction of 0.81, inside the
    // box.
    xt[i] = tp::LOWER[k] + (tp::UPPER[k] - tp::LOWER[k]) * double((i * 104729) % 1000) / 900.0;
  }
  xt[5] = xt[7];  // coincident design nodes in the first vector
  structural_truss_problem_settings settings;
  ASSERT_EQ(structural_truss_problem_default_settings(&settings), STRUCTURAL_OK);
  // The C++ calls use these defaults and the C calls use settings. The bytes can agree only while
  // the two sets of defaults do, which ProblemsAreTheCppHeaders checks.
  const tp::Settings cpp_settings;
  std::vector<structural_beam_problem_derivatives> beam_batch(count);
  std::vector<structural_truss_problem_derivatives> truss_batch(count);
  // Both batches run before the loop, with thread counts 0 and 3, so the loop can hold each batch
  // entry against the single form for the same vector.
  ASSERT_EQ(structural_beam_problem_derivatives_batch(xb.data(), xb.size(), beam_batch.data(), count, 0),
            STRUCTURAL_OK);
  ASSERT_EQ(structural_truss_problem_derivatives_batch(&settings, xt.data(), xt.size(), truss_batch.data(), count, 3),
            STRUCTURAL_OK);
  for (std::size_t i = 0; i < count; ++i) {
    // The C++ result is the reference for both the single C call and the batch entry of this
    // vector.
    const bp::Derivatives b = bp::derivatives(std::span<const double, bp::VARIABLES>(&xb[i * bp::VARIABLES], bp::VARIABLES));
    structural_beam_problem_derivatives c;
    ASSERT_EQ(structural_beam_problem_derivatives_of(&xb[i * bp::VARIABLES], &c), STRUCTURAL_OK);
    // Comparing sizeof c bytes of both objects is only meaningful if the C and C++ structs are
    // equally large. A member added to one of them stops the build here.
    static_assert(sizeof c == sizeof b);
    // Bytes are stricter than values: 0.0 and -0.0 count as different, while NaNs with the same
    // bits count as equal, which EXPECT_EQ on doubles would not allow.
    EXPECT_EQ(std::memcmp(&c, &b, sizeof c), 0) << i;
    EXPECT_EQ(std::memcmp(&beam_batch[i], &b, sizeof c), 0) << i;
    const tp::Derivatives t =
        tp::derivatives(cpp_settings, std::span<const double, tp::VARIABLES>(&xt[i * tp::VARIABLES], tp::VARIABLES));
    structural_truss_problem_derivatives d;
    ASSERT_EQ(structural_truss_problem_derivatives_of(&settings, &xt[i * tp::VARIABLES], &d), STRUCTURAL_OK);
    // The comparison with the C++ struct stops where guards begins, and guards is compared by
    // value. Bytes after it need not hold anything definite in the C++ struct, so comparing the
    // full size could fail without a real difference.
    const std::size_t doubles = offsetof(structural_truss_problem_derivatives, guards);
    EXPECT_EQ(std::memcmp(&d, &t, doubles), 0) << i;
    EXPECT_EQ(d.guards, t.guards) << i;
    // Here both sides are the C struct, so the whole size is compared, including what follows
    // guards. Single and batch calls must therefore fill those bytes alike.
    EXPECT_EQ(std::memcmp(&truss_batch[i], &d, sizeof d), 0) << i;
  }
  // The caller owns these arrays. Constraint patterns have one row per constraint and one column
  // per variable, the same indexing as the C++ tables.
  std::uint32_t beam_objective[bp::VARIABLES], beam_constraints[beam::CONSTRAINTS][bp::VARIABLES];
  std::uint32_t truss_objective[tp::VARIABLES], truss_constraints[tp::CONSTRAINTS][tp::VARIABLES];
  ASSERT_EQ(structural_beam_problem_pattern(beam_objective, beam_constraints), STRUCTURAL_OK);
  ASSERT_EQ(structural_truss_problem_pattern(truss_objective, truss_constraints), STRUCTURAL_OK);
  for (std::size_t j = 0; j < bp::VARIABLES; ++j) {
    // The flag becomes exactly 1 or 0 before comparing, so another nonzero value from the C
    // interface would fail.
    EXPECT_EQ(beam_objective[j], bp::OBJECTIVE_PATTERN[j] ? 1u : 0u);
    for (std::size_t i = 0; i < beam::CONSTRAINTS; ++i)
      EXPECT_EQ(beam_constraints[i][j], bp::CONSTRAINT_PATTERN[i][j] ? 1u : 0u);
  }
  for (std::size_t j = 0; j < tp::VARIABLES; ++j) {
    EXPECT_EQ(truss_objective[j], tp::OBJECTIVE_PATTERN[j] ? 1u : 0u);
    for (std::size_t i = 0; i < tp::CONSTRAINTS; ++i)
      EXPECT_EQ(truss_constraints[i][j], tp::CONSTRAINT_PATTERN[i][j] ? 1u : 0u);
  }
  // 2999 values for 300 vectors: a single missing value is enough for a refusal.
  EXPECT_EQ(structural_beam_problem_derivatives_batch(xb.data(), xb.size() - 1, beam_batch.data(), count, 1),
            STRUCTURAL_SIZE_MISMATCH);
  // One missing output is refused even though the other one is usable.
  EXPECT_EQ(structural_beam_problem_pattern(nullptr, beam_constraints), STRUCTURAL_NULL_POINTER);
  // Spoils the settings for the rest of the test, so this has to come after the calls that need
  // them valid.
  settings.min_length = 0;
  EXPECT_EQ(structural_truss_problem_derivatives_of(&settings, xt.data(), &truss_batch[0]), STRUCTURAL_BAD_SETTINGS);
  EXPECT_EQ(structural_truss_problem_derivatives_batch(&settings, xt.data(), xt.size(), truss_batch.data(), count, 1),
            STRUCTURAL_BAD_SETTINGS);
}

// A batch gives the single form's bytes at one thread, at more threads than
// designs would need, and at one per core.
TEST(CInterface, BatchesAreTheSingleFormAtEveryThreadCount) {
  // Neither 257 nor 101 divides by 3, so the run with 3 threads cannot hand out equal shares, and
  // a remainder that was dropped or done twice would matter.
  std::vector<structural_beam_design> beams(257, beam_example());
  std::vector<structural_truss_design> trusses(101, truss_example());
  // Gives neighbouring designs different results, so one stored in the wrong place shows up.
  // Design 7, for example, gets heights[2] = 5 + 0.37 * 7 = 7.59.
  for (std::size_t i = 0; i < beams.size(); ++i) beams[i].heights[i % 5] = 5.0f + 0.37f * float(i);
  // The y of one node runs from 0 for the first design to 1.0 for the last, so the batch also
  // includes a node at height 0.
  for (std::size_t i = 0; i < trusses.size(); ++i) trusses[i].nodes[i % 6][1] = 0.01f * float(i);
  std::vector<structural_beam_result> beam_one(beams.size()), beam_all(beams.size());
  std::vector<structural_truss_result> truss_one(trusses.size()), truss_all(trusses.size());
  // The single form fills the expected results once, before any batch runs; 0 is STRUCTURAL_OK.
  for (std::size_t i = 0; i < beams.size(); ++i) ASSERT_EQ(structural_beam_evaluate(&beams[i], &beam_one[i]), 0u);
  for (std::size_t i = 0; i < trusses.size(); ++i) {
    ASSERT_EQ(structural_truss_evaluate(&trusses[i], &truss_one[i]), 0u);
  }
  // 0 is the request for one thread per core, and 500 is more than either batch has designs.
  for (std::uint32_t threads : {1u, 3u, 0u, 500u}) {
    ASSERT_EQ(structural_beam_evaluate_batch(beams.data(), beams.size(), beam_all.data(), beam_all.size(), threads),
              STRUCTURAL_OK);
    ASSERT_EQ(structural_truss_evaluate_batch(trusses.data(), trusses.size(), truss_all.data(), truss_all.size(),
                                              threads),
              STRUCTURAL_OK);
    EXPECT_EQ(std::memcmp(beam_one.data(), beam_all.data(), beam_one.size() * sizeof beam_one[0]), 0) << threads;
    EXPECT_EQ(std::memcmp(truss_one.data(), truss_all.data(), truss_one.size() * sizeof truss_one[0]), 0) << threads;
  }
}

// A batch whose threads cannot start, in a child process whose address
// space leaves room for a few thread stacks only, runs on the threads that
// did: the models' batches and a problem's end with STRUCTURAL_OK and the
// single form's bytes, and no exception leaves the call.
TEST(CInterface, ABatchWhoseThreadsCannotStartRunsOnThoseThatDid) {
  if (test_support::SANITIZED) GTEST_SKIP() << "sanitizer runtimes cannot run under an address-space limit";
  if (test_support::EMULATED) GTEST_SKIP() << "qemu's user-mode emulation keeps address-space limits off the program";
  // The limit set below binds a whole process and, with its hard part lowered too, cannot normally
  // be raised again. A child takes it along when it ends, and the tests that follow are
  // unaffected.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports through _exit codes, not test assertions: a failed ASSERT would only return
  // from this function and let the child carry on with the remaining tests. _exit also skips the
  // exit handlers and stream buffers inherited from the parent.
  if (child == 0) {
    std::vector<structural_truss_design> designs(2000, truss_example());
    // The added 1 keeps the height above zero: the values run from 0.01 to 0.97.
    for (std::size_t i = 0; i < designs.size(); ++i) designs[i].nodes[i % 6][1] = 0.01f * float(i % 97 + 1);
    std::vector<structural_truss_result> results(designs.size()), single(designs.size());
    std::vector<double> x(12 * designs.size(), 0.5);
    // 12 * 2000 = 24000 numbers, read as beam vectors of 10, make 2400 vectors.
    std::vector<structural_beam_problem_values> values(x.size() / 10), one(values.size());
    // The single results, and the memory for all arrays, are obtained before the limit, so that
    // afterwards only the batch calls have to manage with little address space.
    for (std::size_t i = 0; i < designs.size(); ++i) {
      if (structural_truss_evaluate(&designs[i], &single[i]) != STRUCTURAL_OK) _exit(1);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (structural_beam_problem_evaluate(&x[10 * i], &one[i]) != STRUCTURAL_OK) _exit(1);
    }
    // 256u << 20 is 268435456 bytes, or 256 MiB, for both the soft and the hard limit. With thread
    // stacks of 8 MiB, a common default on Linux, not even 32 would fit beside what is already
    // mapped.
    const rlimit limit{256u << 20, 256u << 20};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    // The 1000 threads asked for are fewer than the 2000 designs and the 2400 vectors of the next
    // call, so the size of the batch gives no reason to start only a few.
    const structural_status truss = structural_truss_evaluate_batch(designs.data(), designs.size(), results.data(),
                                                                    results.size(), 1000);
    const structural_status problem =
        structural_beam_problem_evaluate_batch(x.data(), values.size() * 10, values.data(), values.size(), 1000);
    if (truss != STRUCTURAL_OK || problem != STRUCTURAL_OK) _exit(1);
    // A status of STRUCTURAL_OK is not enough: work meant for a thread that never started must
    // still have been done, and an entry left out would differ from the single form.
    const bool same = std::memcmp(results.data(), single.data(), results.size() * sizeof results[0]) == 0 &&
                      std::memcmp(values.data(), one.data(), values.size() * sizeof values[0]) == 0;
    _exit(same ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // An exception leaving a thread would end the child by a signal through std::terminate, and this
  // reports it. It has to come first, since WEXITSTATUS means something only after a normal exit.
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "0: both batches ran, with the single form's bytes; 1: another status; "
                                       "2: other bytes; 3: no limit";
}

}  // namespace
