// The whole input stage of latticemass in-process: any bytes as weight.inp,
// its 41 lines read into the design values or ended by a fatal failure, and
// on success the truss set up and analysed from what was read.
//
// Every read of weight.inp asks for no status: a failure is 24, 59 or 64, on
// unit 10 and the file opened. Every value read is a finite number.
#include <cmath>
#include <cstdint>

#include "fuzz_input.hpp"
#include "truss/analysis.hpp"
#include "truss/statik.hpp"
#include "truss/truss_run.hpp"

namespace {

bool finite_values(const truss::TrussInput& in) {
  bool finite = std::isfinite(in.PANEL_LENGTH) && std::isfinite(in.TRUSS_HEIGHT);
  for (int i = 0; i < truss::DESIGN_NODES; ++i) finite = finite && std::isfinite(in.NODEX[i]) && std::isfinite(in.NODEY[i]);
  for (int k = 0; k < truss::NUM_LOADS; ++k) finite = finite && std::isfinite(in.LOADS[k]);
  return finite;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  records::RecordFile file;
  fuzz_support::open_input(data, size, file);

  truss::TrussInput in;
  const int fatal = fuzz_support::fatal_failure_of([&] { truss::read_truss_input(file, in); });
  FUZZ_CHECK(fatal == 0 || fatal == 24 || fatal == 59 || fatal == 64);
  FUZZ_CHECK(finite_values(in));

  if (fatal == 0) {
    float DESIGN[truss::DESIGN_SIZE];
    truss::assemble_design(in, DESIGN);
    truss::TrussResults r;
    truss::SINIT_STATIK2(DESIGN, in.PANEL_LENGTH, in.TRUSS_HEIGHT);
    truss::SMAIN_STATIK2(DESIGN, r.WEIGHT, in.PANEL_LENGTH, in.TRUSS_HEIGHT, r.ANGLES, r.MINDIST, r.MAXDIST,
                         r.FORCES, r.RADII, r.LENGTHS);
  }
  return 0;
}
