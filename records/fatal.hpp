#pragma once
// The one place where a fatal record-layer failure becomes the diagnostic
// line on the standard error stream and the program's exit status.
#include <string>

#include "records/io_failure.hpp"

namespace records {

// The diagnostic line (without line end), e.g.
// "stepspan: severe (24): end of file while reading, unit 10, file /run/BeamIn.txt".
std::string diagnostic_line(const char* program, const IoFailure& failure);

// The full path of a file name as the program opened it: relative names are
// taken from the current working directory.
std::string full_path(const std::string& name);

// Writes the diagnostic line to the standard error stream and returns the exit
// status for the failure: the failure number itself, which is the low byte of
// hexadecimal C0000000 plus the number.
int report_fatal(const char* program, const IoFailure& failure);

// Runs a program's body, which returns its exit status; a fatal failure ends
// the body and is reported here.
template <class Body>
int run_guarded(const char* program, Body&& body) {
  try {
    return body();
  } catch (const IoFailure& failure) {
    return report_fatal(program, failure);
  }
}

}  // namespace records
