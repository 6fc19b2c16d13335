// End-to-end runs of the built latticemass in a scratch folder.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../support/run_program.hpp"
#include "../support/scratch_dir.hpp"

namespace {

using test_support::crlf_records;
using test_support::run_program;
using test_support::ScratchDir;

// Names relative to the scratch folder. The tests loop over them to plant old results, to check
// that none appeared, and to compare two runs.
const char* const RESULT_FILES[] = {"weight.out", "trussplot.out", "barradii.out"};

// The path is built by joining adjacent string literals, so EXAMPLES_DIR has to expand to a quoted
// literal.
std::string example_input() { return test_support::slurp(EXAMPLES_DIR "/truss/weight.inp"); }

// A final newline yields no extra empty entry, and empty text gives an empty vector. Entry n is
// file line n + 1, which the index edits in the tests below depend on.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line gets a newline, the last one included, so a shortened list still ends in a complete
// line.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

TEST(Latticemass, ExampleRunWritesTheThreeFiles) {
  ScratchDir dir;
  dir.write("weight.inp", example_input());
  for (const char* name : RESULT_FILES) dir.write(name, std::string(20000, 'o') + "\r\n");  // cut to the new records
  auto run = run_program(LATTICEMASS_PROGRAM, dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  auto weight = crlf_records(dir.read("weight.out"));
  auto plot = crlf_records(dir.read("trussplot.out"));
  auto radii = crlf_records(dir.read("barradii.out"));
  // The counts are asserted, not just expected, because the fixed indexes below would run past the
  // end of a shorter vector. Here 72 is 45 records up to and including the radii heading plus 27
  // radii.
  ASSERT_EQ(weight.size(), 72u);
  ASSERT_EQ(plot.size(), 30u);
  ASSERT_EQ(radii.size(), 27u);
  EXPECT_EQ(weight[0], " Weight output file");
  EXPECT_EQ(weight[1], " ");
  EXPECT_EQ(weight[2].substr(0, 10), " WEIGHT = ");
  EXPECT_EQ(weight[4], " BAR ANGLES:");
  EXPECT_EQ(weight[5].substr(0, 13), "            1");
  EXPECT_EQ(weight[12].substr(0, 11), " MINDIST = ");
  EXPECT_EQ(weight[13].substr(0, 11), " MAXDIST = ");
  EXPECT_EQ(weight[15], " BAR FORCES:");
  EXPECT_EQ(weight[16].substr(0, 13), "            1");
  // The force rows start at index 16, so row 27 sits at 16 + 26 = 42. Only the row number is
  // compared, not the force after it.
  EXPECT_EQ(weight[42].substr(0, 13), "           27");
  EXPECT_EQ(weight[44], " BAR RADII:");
  // The radii are the last block: i = 26 reaches index 71, the final record, and must equal the
  // last line of barradii.out.
  for (int i = 0; i < 27; ++i) EXPECT_EQ(weight[static_cast<std::size_t>(45 + i)], radii[static_cast<std::size_t>(i)]);
  EXPECT_EQ(plot[0], " XY COORDINATES OF TRUSS PLOTTING");
  EXPECT_EQ(plot[1], " ");
  EXPECT_EQ(plot[2], "        6.50000       -0.30000");   // design node 1, mirrored
  EXPECT_EQ(plot[3], "        7.00000        0.00000");
  EXPECT_EQ(plot[26], "        0.00000       -1.00000");  // the second wall node
  EXPECT_EQ(plot[29], "        0.00000       -1.00000");
  // Each point is two right-aligned fields of 15 characters.
  for (std::size_t k = 2; k < 30; ++k) EXPECT_EQ(plot[k].size(), 30u);
}

TEST(Latticemass, MissingInputPrintsTheMessageAndTouchesNoResultFile) {
  ScratchDir dir;
  auto run = run_program(LATTICEMASS_PROGRAM, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "ERROR OPENING INPUT FILE weight.inp\r\n");
  EXPECT_EQ(run.err, "");
  for (const char* name : RESULT_FILES) EXPECT_FALSE(dir.exists(name)) << name;

  // The second run starts with old results in place, showing that a failed open neither empties
  // nor removes them.
  for (const char* name : RESULT_FILES) dir.write(name, "old\r\n");
  run = run_program(LATTICEMASS_PROGRAM, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  for (const char* name : RESULT_FILES) EXPECT_EQ(dir.read(name), "old\r\n") << name;
}

TEST(Latticemass, BadInputIsFatalBeforeAnyResultFile) {
  auto lines = lines_of(example_input());
  // The status is checked both as the exit code and as the number in the message. An empty file
  // opens, so it ends in 24 like the cut files, not in the 1 of a missing file.
  const struct {
    const char* name;
    std::string input;
    int status;
  } cases[] = {
      {"cut after line 40", joined(std::vector<std::string>(lines.begin(), lines.begin() + 40)), 24},
      {"cut after line 10", joined(std::vector<std::string>(lines.begin(), lines.begin() + 10)), 24},
      {"empty", "", 24},
      {"label not a number",
       [&] {
         auto l = lines;
         // Index 14 is the line of node 1. The edit is made on a copy, so the next case starts
         // from the unchanged example.
         l[14] = "NODE1 6.5 0.3";
         return joined(l);
       }(),
       59},
      {"value out of range",
       [&] {
         auto l = lines;
         // 1e39 is above the single precision maximum of about 3.4e38, although a double could
         // hold it.
         l[23] = "1e39";
         return joined(l);
       }(),
       64},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.write("weight.inp", c.input);
    // Only weight.out is planted, so one run covers both outcomes: an existing result keeps its
    // text and the two absent ones are not created.
    dir.write("weight.out", "old\r\n");
    auto run = run_program(LATTICEMASS_PROGRAM, dir.path());
    EXPECT_EQ(run.exit_status, c.status) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(run.err.rfind("latticemass: severe (" + std::to_string(c.status) + "): ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(", unit 10, file " + dir.file("weight.inp") + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(dir.read("weight.out"), "old\r\n") << c.name;
    EXPECT_FALSE(dir.exists("trussplot.out")) << c.name;
    EXPECT_FALSE(dir.exists("barradii.out")) << c.name;
  }
}

TEST(Latticemass, LinesAfter41AreIgnored) {
  ScratchDir reference;
  reference.write("weight.inp", example_input());
  // The reference run has to succeed first, since its files are the expected values for the
  // comparison below.
  ASSERT_EQ(run_program(LATTICEMASS_PROGRAM, reference.path()).exit_status, 0);
  ScratchDir dir;
  // The added text forms lines of its own only if the example ends in a newline; otherwise it
  // would extend the last line that is read.
  dir.write("weight.inp", example_input() + "8 12345.0\ngarbage \x01\xff\n");
  ASSERT_EQ(run_program(LATTICEMASS_PROGRAM, dir.path()).exit_status, 0);
  for (const char* name : RESULT_FILES) EXPECT_EQ(dir.read(name), reference.read(name)) << name;
}

TEST(Latticemass, ValueOnTheNextLineShiftsTheLaterReads) {
  ScratchDir reference;
  reference.write("weight.inp", example_input());
  ASSERT_EQ(run_program(LATTICEMASS_PROGRAM, reference.path()).exit_status, 0);

  // Node line 6 holds only the label and x; its y is taken from the next
  // line, and every later read starts one line further down: with one more
  // line in the file the results are the same.
  auto lines = lines_of(example_input());
  lines[19] = "6  1.5";
  // Index 20 is directly after node 6 at index 19, so the inserted line is the next one read.
  lines.insert(lines.begin() + 20, "0.90");
  ScratchDir dir;
  dir.write("weight.inp", joined(lines));
  ASSERT_EQ(run_program(LATTICEMASS_PROGRAM, dir.path()).exit_status, 0);
  for (const char* name : RESULT_FILES) EXPECT_EQ(dir.read(name), reference.read(name)) << name;

  // Load line 1 with its label alone takes the next line's label as its
  // load; the last load read then needs a 42nd line and the file ends.
  lines = lines_of(example_input());
  lines[34] = "1";
  ScratchDir shifted;
  shifted.write("weight.inp", joined(lines));
  auto run = run_program(LATTICEMASS_PROGRAM, shifted.path());
  EXPECT_EQ(run.exit_status, 24);
  for (const char* name : RESULT_FILES) EXPECT_FALSE(shifted.exists(name)) << name;
}

}  // namespace
