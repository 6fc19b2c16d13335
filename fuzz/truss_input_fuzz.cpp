// The whole input stage of latticemass in-process: any bytes as weight.inp,
// its 41 lines read into the design values or ended by a fatal failure, and
// on success the truss set up and analysed from what was read.
//
// Every read of weight.inp asks for no status: a failure is 24, 59 or 64, on
// unit 10 and the file opened. Every value read is a finite number.
#include <cmath>
#include <cstdint>

#include "fuzz_input.hpp"
#include <structural/truss.hpp>

#include "truss/truss_run.hpp"

namespace truss = structural::truss::detail;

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
    const structural::truss::Result r = structural::truss::evaluate(truss::design_of(in));
    FUZZ_CHECK((r.guards & ~structural::truss::ALL_GUARDS) == 0);
  }
  return 0;
}
