// latticemass: evaluates the cantilever truss described by weight.inp in the
// current directory and writes weight.out, trussplot.out and barradii.out.
#include "records/fatal.hpp"
#include "truss/truss_input.hpp"
#include "truss/truss_run.hpp"

int main() {
  using namespace structural::truss::detail;
  return structural::records::run_guarded(PROGRAM_NAME, run_latticemass);
}
