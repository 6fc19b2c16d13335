#pragma once
// The beam program's run: read BeamIn.txt, evaluate, write BeamOut.txt.

#include <cstdint>

#include "records/record_file.hpp"

namespace structural::beam::detail {

inline constexpr int LABEL_SLOTS = 30;
inline constexpr int VALUE_SLOTS = 20;
inline constexpr int LABEL_LENGTH = 20;

// What BeamIn.txt gives the run.
struct BeamInput {
  std::int32_t NVALUES = 0;
  char LABELS[LABEL_SLOTS][LABEL_LENGTH] = {};
  float XVALUES[VALUE_SLOTS] = {};
};

// Reads the count record and the value records from an open BeamIn.txt.
// Returns the status of the count read (0, or the status value of its
// failure, when nothing more is read); a failure in a value record is fatal
// (records::IoFailure).
std::int32_t read_beam_input(records::RecordFile& input, BeamInput& values);

// Runs one evaluation in the current working directory and returns the exit
// status: 0 after a normal end, 1 after the error line. A fatal record-layer
// failure is thrown as records::IoFailure.
int run_stepspan();

}  // namespace structural::beam::detail
