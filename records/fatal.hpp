#pragma once
// The one place where a fatal failure of a run becomes the diagnostic line on
// the standard error stream and the program's exit status.
#include <new>
#include <string>
#include <string_view>

#include "records/io_failure.hpp"

namespace structural::records {

// Makes the system report a failed write as the write's error instead of
// ending the program by a signal: a closed pipe on the standard output or
// error (SIGPIPE) and a file size limit (SIGXFSZ) then fail the write, which
// the layer turns into its failure and status. The two signals are held
// back for the whole run, in one call.
void hold_write_signals();

// Writes the diagnostic line to the standard error stream, e.g.
// "stepspan: severe (24): end of file while reading, unit 10, file /run/BeamIn.txt",
// and returns the exit status for the failure: the failure number itself,
// which is the low byte of hexadecimal C0000000 plus the number. Allocates
// nothing but the room for a folder path longer than PATH_MAX, so that it
// also reports a run that ran out of memory.
int report_fatal(const char* program, int failure_number, int unit, std::string_view file_name);
int report_fatal(const char* program, const IoFailure& failure);

// The same diagnostic line as text, without its line end, for a caller that
// reports the failure itself (the Python package reading the programs'
// input files): the exit status of the failure is failure.number().
std::string fatal_line(const char* program, const IoFailure& failure);

// The run ran out of memory: the failure 41, on the file it was working on.
int report_out_of_memory(const char* program);

// Runs a program's body, which returns its exit status; a fatal failure ends
// the body and is reported here.
template <class Body>
int run_guarded(const char* program, Body&& body) {
  hold_write_signals();
  try {
    return body();
  } catch (const IoFailure& failure) {
    return report_fatal(program, failure);
  } catch (const std::bad_alloc&) {
    return report_out_of_memory(program);
  }
}

}  // namespace structural::records
