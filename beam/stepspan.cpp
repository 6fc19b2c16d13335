// stepspan: evaluates the stepped cantilever described by BeamIn.txt in the
// current directory and writes BeamOut.txt there.
#include "beam/beam_input.hpp"
#include "beam/stepspan_run.hpp"
#include "records/fatal.hpp"

int main() {
  using namespace structural::beam::detail;
  return structural::records::run_guarded(PROGRAM_NAME, run_stepspan);
}
