// latticemass: evaluates the cantilever truss described by weight.inp in the
// current directory and writes weight.out, trussplot.out and barradii.out.
#include "records/fatal.hpp"
#include "truss/truss_run.hpp"

int main() { return structural::records::run_guarded("latticemass", structural::truss::detail::run_latticemass); }
