// The fatal report: the diagnostic line, where it goes, and the exit status.
#include "records/fatal.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "records/io_failure.hpp"
#include "../support/captured.hpp"

namespace records = structural::records;

namespace {

using records::IoFailure;

// Checks the fatal report by capturing file descriptor 2 while a failure is reported, then
// comparing the whole line and the returned status. The expected paths are built from the current
// folder, because a relative file name is reported in full. If the folder cannot be read the
// result is empty, and the comparisons that use it then fail.
std::string cwd() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) != nullptr ? path : "";
}

// The line on the standard error stream and the status of one failure.
std::string reported(const char* program, const IoFailure& failure, int& status) {
  // The status leaves through the reference, as the return value is taken by the captured text.
  return test_support::captured_stream(2, [&] { status = records::report_fatal(program, failure); });
}

// An absolute name such as /dev/stdout is printed unchanged, and a unit of -1 is printed like any
// other.
TEST(FatalReport, DiagnosticLineNamesFailureUnitAndFullPath) {
  int status = 0;
  EXPECT_EQ(reported("stepspan", IoFailure(24, 10, "BeamIn.txt"), status),
            "stepspan: severe (24): end of file while reading, unit 10, file " + cwd() + "/BeamIn.txt\n");
  EXPECT_EQ(status, 24);
  EXPECT_EQ(reported("latticemass", IoFailure(38, -1, "/dev/stdout"), status),
            "latticemass: severe (38): write to the file failed, unit -1, file /dev/stdout\n");
  EXPECT_EQ(status, 38);
  EXPECT_EQ(reported("p", IoFailure(64, 10, "a/b"), status),
            "p: severe (64): value cannot be converted to its item's kind, unit 10, file " + cwd() + "/a/b\n");
  EXPECT_EQ(status, 64);
}

TEST(FatalReport, TheLineAsTextIsTheLineReported) {
  for (const IoFailure& failure : {IoFailure(24, 10, "BeamIn.txt"), IoFailure(38, -1, "/dev/stdout"),
                                   IoFailure(59, 10, "a/weight.inp")}) {
    int status = 0;
    const std::string line = reported("latticemass", failure, status);
    // The text form carries no newline; reporting adds it.
    EXPECT_EQ(records::fatal_line("latticemass", failure) + "\n", line);
    EXPECT_EQ(status, failure.number());
  }
}

TEST(FatalReport, GuardedBodyEndsWithItsStatusOrTheFailuresLineAndNumber) {
  // Starts at a value neither body yields, so a status that was never assigned would show.
  int status = -1;
  std::string err = test_support::captured_stream(2, [&] {
    status = records::run_guarded("prog", [] { return 7; });
  });
  EXPECT_EQ(status, 7);
  EXPECT_EQ(err, "");

  err = test_support::captured_stream(2, [&] {
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // to return void.
    status = records::run_guarded("prog", []() -> int { throw IoFailure(59, 10, "/in"); });
  });
  EXPECT_EQ(status, 59);  // the low byte of C0000000 + 59
  EXPECT_EQ(err, "prog: severe (59): free-form syntax error, unit 10, file /in\n");
}

}  // namespace
