#pragma once
// Failure numbers of the record layer, the status values a caller sees when it
// asked for a status, and the one exception that carries a fatal failure up to
// the program's main routine.
#include <string>
#include <utility>

namespace structural::records {

namespace failure {
inline constexpr int END_OF_FILE = 24;
inline constexpr int WRITE_ERROR = 38;
inline constexpr int READ_ERROR = 39;
inline constexpr int SYNTAX_ERROR = 59;
inline constexpr int CONVERSION_ERROR = 64;
inline constexpr int FILE_NOT_FOUND = 29;
inline constexpr int ACCESS_DENIED = 9;
inline constexpr int NO_SUCH_DEVICE = 42;
inline constexpr int INVALID_NAME = 43;
inline constexpr int OPEN_FAILED = 30;
// The run ran out of memory, as for a record longer than the memory the run
// may use can hold.
inline constexpr int OUT_OF_MEMORY = 41;
}  // namespace failure

// The status value reported for a failure number when a status was asked
// for: end of file is -1, every other failure reports its own number.
constexpr int status_of(int failure_number) {
  return failure_number == failure::END_OF_FILE ? -1 : failure_number;
}

// A value together with the failure that kept the operation from giving one
// (0 when there was none): what an operation inside the layer returns, where
// a failure is ordinary (a conversion, a scan, the read of a record).
template <class T>
struct Outcome {
  T value{};
  int failure = 0;
};

// Short description of a failure number for the diagnostic line.
const char* describe_failure(int failure_number);

// A failure of an operation that asked for no status. Thrown by the layer,
// caught in one place (run_guarded) and turned into the diagnostic line and
// the exit status.
class IoFailure {
 public:
  IoFailure(int number, int unit, std::string file_name)
      : number_(number), unit_(unit), file_name_(std::move(file_name)) {}
  int number() const { return number_; }
  int unit() const { return unit_; }
  // The file's name as it was opened (not expanded).
  const std::string& file_name() const { return file_name_; }

 private:
  int number_;
  int unit_;
  std::string file_name_;
};

}  // namespace structural::records
