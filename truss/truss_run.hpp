#pragma once
// The truss program's run: read weight.inp, evaluate, write the result files.

#include <structural/truss.hpp>

#include "records/record_file.hpp"
#include "truss/statik.hpp"

namespace structural::truss::detail {

// What weight.inp gives the run.
struct TrussInput {
  float NODEX[DESIGN_NODES] = {};
  float NODEY[DESIGN_NODES] = {};
  float PANEL_LENGTH = 0.0f;
  float TRUSS_HEIGHT = 0.0f;
  float LOADS[NUM_LOADS] = {};
};

// Reads the 41 lines of an open weight.inp: skipped lines one record each,
// value lines free-form. Every failure is fatal (records::IoFailure).
void read_truss_input(records::RecordFile& input, TrussInput& values);

// The design that weight.inp describes.
structural::truss::Design design_of(const TrussInput& values);

// Runs one evaluation in the current working directory and returns the exit
// status: 0 after a normal end, 1 when weight.inp cannot be opened. A fatal
// record-layer failure is thrown as records::IoFailure.
int run_latticemass();

}  // namespace structural::truss::detail
