#include "records/fatal.hpp"

#include <signal.h>

#include "records/diagnostic_line.hpp"
#include "records/record_file.hpp"

namespace structural::records {

using fatal_detail::describe;

void hold_write_signals() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGPIPE);
  sigaddset(&held, SIGXFSZ);
  // A held signal stays pending and is dropped when the program ends; the
  // write that raised it fails with EPIPE or EFBIG.
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

int report_fatal(const char* program, int failure_number, int unit, std::string_view file_name) {
  describe(program, failure_number, unit).write_with_full_path(file_name);
  return failure_number;
}

int report_fatal(const char* program, const IoFailure& failure) {
  return report_fatal(program, failure.number(), failure.unit(), failure.file_name());
}

int report_out_of_memory(const char* program) {
  const RecordFile::Connection file = RecordFile::last_opened();
  return report_fatal(program, failure::OUT_OF_MEMORY, file.unit, file.name);
}

}  // namespace structural::records
