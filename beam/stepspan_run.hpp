#pragma once
// The beam program's run: read BeamIn.txt, evaluate, write BeamOut.txt.

namespace structural::beam::detail {

// Runs one evaluation in the current working directory and returns the exit
// status: 0 after a normal end, 1 after the error line. A fatal record-layer
// failure is thrown as records::IoFailure.
int run_stepspan();

}  // namespace structural::beam::detail
