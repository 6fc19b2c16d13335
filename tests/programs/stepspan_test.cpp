// End-to-end runs of the built stepspan in a scratch folder.
#include <gtest/gtest.h>

#include <string>

#include "../support/run_program.hpp"
#include "../support/scratch_dir.hpp"

namespace {

using test_support::crlf_records;
using test_support::run_program;
using test_support::ScratchDir;

// Runs the built program in a fresh scratch folder for each case, then checks its exit status,
// both streams and BeamOut.txt. Input goes in before the run, and in some cases so does an older
// result file, which shows whether a run replaces earlier results or leaves them alone. Two kinds
// of failure are kept apart: a bad count or missing input gives one line on standard output and
// status 1, while a bad value record gives a diagnostic on standard error and the failure's own
// number as status.
const std::string OLD_RESULTS = "old results\r\nof an earlier run\r\n";

std::string example_input() { return test_support::slurp(EXAMPLES_DIR "/beam/BeamIn.txt"); }

TEST(Stepspan, ExampleRunWrites22Records) {
  ScratchDir dir;
  dir.write("BeamIn.txt", example_input());
  // A longer file from an earlier run is cut to the new records.
  dir.write("BeamOut.txt", std::string(5000, 'x') + "\r\n");
  auto run = run_program(STEPSPAN_PROGRAM, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  auto records = crlf_records(dir.read("BeamOut.txt"));
  // ASSERT rather than EXPECT, since the fixed indexes below would read past the end of a shorter
  // list.
  ASSERT_EQ(records.size(), 22u);
  EXPECT_EQ(records[0], "   75000.000000");
  EXPECT_EQ(records[1], "      -0.007937");
  EXPECT_EQ(records[6], "      -0.500507");
  EXPECT_EQ(records[21], "     -35.000000");
  for (const auto& r : records) EXPECT_EQ(r.size(), 15u) << r;
}

// The count is read before any value, so a file that ends first, even after blank lines, gives IOS
// -1. A control-Z ends the input as well: the 10 after it is never seen. 9999999999 is all digits
// but exceeds a 32-bit integer's 2147483647, hence 64 and not 59.
TEST(Stepspan, UnreadableInputPrintsTheErrorLineAndLeavesResultsAlone) {
  const struct {
    const char* name;
    const char* input;  // nullptr: no BeamIn.txt at all
    const char* line;
  } cases[] = {
      {"missing", nullptr, "<Eval>ERROR: Cannot Open File: BeamIn.txt IOS:   29\r\n"},
      {"empty", "", "<Eval>ERROR: Cannot Open File: BeamIn.txt IOS:   -1\r\n"},
      {"blank lines", "\n  \n", "<Eval>ERROR: Cannot Open File: BeamIn.txt IOS:   -1\r\n"},
      {"control-Z only", "\x1a\r\n10\n", "<Eval>ERROR: Cannot Open File: BeamIn.txt IOS:   -1\r\n"},
      {"not a count", "x10\n", "<Eval>ERROR: Cannot Open File: BeamIn.txt IOS:   59\r\n"},
      {"count too big", "9999999999\n", "<Eval>ERROR: Cannot Open File: BeamIn.txt IOS:   64\r\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    if (c.input != nullptr) dir.write("BeamIn.txt", c.input);
    dir.write("BeamOut.txt", OLD_RESULTS);
    auto run = run_program(STEPSPAN_PROGRAM, dir.path());
    EXPECT_EQ(run.exit_status, 1) << c.name;
    EXPECT_EQ(run.out, c.line) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(dir.read("BeamOut.txt"), OLD_RESULTS) << c.name;
  }
}

// Here the count is good and a later record fails. 1e40 is well formed but above single
// precision's 3.4e38, so it gives 64 where abc gives 59. A count of 1000 with ten records still
// fails, although ten values are all the design needs.
TEST(Stepspan, BadValueRecordsAreFatalAndLeaveResultsAlone) {
  const struct {
    const char* name;
    const char* input;
    int status;
  } cases[] = {
      {"value not a number", "2\nH1 60\nH2 abc\n", 59},
      {"value out of range", "2\nH1 60\nH2 1e40\n", 64},
      {"too few records", "10\nH1 60\nH2 55\n", 24},
      {"count of 1000 with ten records", "1000\nA 1\nA 1\nA 1\nA 1\nA 1\nA 1\nA 1\nA 1\nA 1\nA 1\n", 24},
      {"control-Z record", "3\nH1 60\n\x1a\nH3 50\n", 24},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.write("BeamIn.txt", c.input);
    dir.write("BeamOut.txt", OLD_RESULTS);
    auto run = run_program(STEPSPAN_PROGRAM, dir.path());
    EXPECT_EQ(run.exit_status, c.status) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    std::string expected_err = "stepspan: severe (" + std::to_string(c.status) + "): ";
    // Searching backwards from position 0 can match only at the start, so this is a prefix check;
    // the message's wording is left open.
    EXPECT_EQ(run.err.rfind(expected_err, 0), 0u) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(", unit 10, file " + dir.file("BeamIn.txt") + "\n"), std::string::npos)
        << c.name << ": " << run.err;
    EXPECT_EQ(dir.read("BeamOut.txt"), OLD_RESULTS) << c.name;
  }
}

TEST(Stepspan, CountsBelowTenLeaveSlotsAtZero) {
  {
    ScratchDir dir;
    dir.write("BeamIn.txt", "0\nH1 60\n");
    auto run = run_program(STEPSPAN_PROGRAM, dir.path());
    EXPECT_EQ(run.exit_status, 0);
    auto records = crlf_records(dir.read("BeamOut.txt"));
    ASSERT_EQ(records.size(), 22u);
    EXPECT_EQ(records[0], "       0.000000");
    // NaN and Infinity stand after one blank and are padded to the same 15 characters as a number.
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(records[k], " NaN           ");
    EXPECT_EQ(records[6], " Infinity      ");
    for (int k = 7; k <= 11; ++k) EXPECT_EQ(records[k], "       0.000000");
    for (int k = 12; k <= 16; ++k) EXPECT_EQ(records[k], "       1.000000");
    for (int k = 17; k <= 21; ++k) EXPECT_EQ(records[k], "       5.000000");
  }
  {
    ScratchDir dir;
    // Count 7 takes five heights and two widths; the W3 record lies beyond it and is not read.
    // Records 1 and 2 therefore come out finite, and those that depend on a zero width are
    // infinite.
    dir.write("BeamIn.txt", "7\nH1 60\nH2 55\nH3 50\nH4 45\nH5 40\nW1 3\nW2 3\nW3 3\n");
    auto run = run_program(STEPSPAN_PROGRAM, dir.path());
    EXPECT_EQ(run.exit_status, 0);
    auto records = crlf_records(dir.read("BeamOut.txt"));
    ASSERT_EQ(records.size(), 22u);
    EXPECT_EQ(records[1], "      -0.007937");
    EXPECT_EQ(records[2], "      -0.055490");
    for (int k = 3; k <= 6; ++k) EXPECT_EQ(records[k], " Infinity      ") << k;
  }
}

TEST(Stepspan, CountAboveTwentyReadsEveryRecordAndKeepsTheFirstTen) {
  std::string input = "25\n";
  std::string example = example_input();
  input += example.substr(example.find('\n') + 1);  // the ten design records
  for (int k = 11; k <= 25; ++k) input += "EXTRA" + std::to_string(k) + " " + std::to_string(k) + ".5\n";
  ScratchDir dir;
  dir.write("BeamIn.txt", input);
  auto run = run_program(STEPSPAN_PROGRAM, dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  auto records = crlf_records(dir.read("BeamOut.txt"));
  ASSERT_EQ(records.size(), 22u);
  EXPECT_EQ(records[0], "   75000.000000");

  // One record short of 25 is still the end-of-file failure.
  dir.write("BeamIn.txt", input.substr(0, input.rfind("EXTRA25")));
  // The 24 is the end-of-file failure's number; that 24 records are also left is a coincidence.
  EXPECT_EQ(run_program(STEPSPAN_PROGRAM, dir.path()).exit_status, 24);
}

}  // namespace
