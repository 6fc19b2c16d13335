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

#include "truss/truss_input.hpp"

namespace records = structural::records;

namespace truss = structural::truss::detail;

namespace {

bool finite_values(const structural::truss::Design& d) {
  bool finite = std::isfinite(d.panel_length) && std::isfinite(d.height);
  for (const structural::truss::Point& node : d.nodes) finite = finite && std::isfinite(node.x) && std::isfinite(node.y);
  for (float load : d.loads) finite = finite && std::isfinite(load);
  return finite;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  records::RecordFile file;
  fuzz_support::open_input(data, size, file);

  // Values not read keep what they held: finite, as every value read.
  structural::truss::Design design;
  const int fatal = fuzz_support::fatal_failure_of([&] { truss::read_truss_input(file, design); });
  FUZZ_CHECK(fatal == 0 || fatal == 24 || fatal == 59 || fatal == 64);
  FUZZ_CHECK(finite_values(design));

  if (fatal == 0) {
    const structural::truss::Result r = structural::truss::evaluate(design);
    FUZZ_CHECK((r.guards & ~structural::truss::ALL_GUARDS) == 0);
  }
  return 0;
}
