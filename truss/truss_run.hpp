#pragma once
// The truss program's run: read weight.inp, evaluate, write the result files.

#include <structural/truss.hpp>

#include "records/record_file.hpp"

namespace structural::truss::detail {

// Reads the 41 lines of an open weight.inp into `design`: skipped lines one
// record each, value lines free-form. Every failure is fatal
// (records::IoFailure).
void read_truss_input(records::RecordFile& input, Design& design);

// Runs one evaluation in the current working directory and returns the exit
// status: 0 after a normal end, 1 when weight.inp cannot be opened. A fatal
// record-layer failure is thrown as records::IoFailure.
int run_latticemass();

}  // namespace structural::truss::detail
