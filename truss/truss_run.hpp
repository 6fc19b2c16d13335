#pragma once
// The truss program's run: read weight.inp, evaluate, write the result files.

namespace structural::truss::detail {

// Runs one evaluation in the current working directory and returns the exit
// status: 0 after a normal end, 1 when weight.inp cannot be opened. A fatal
// record-layer failure is thrown as records::IoFailure.
int run_latticemass();

}  // namespace structural::truss::detail
