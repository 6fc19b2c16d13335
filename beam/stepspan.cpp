// stepspan: evaluates the stepped cantilever described by BeamIn.txt in the
// current directory and writes BeamOut.txt there.
#include "beam/stepspan_run.hpp"
#include "records/fatal.hpp"

int main() { return structural::records::run_guarded("stepspan", structural::beam::detail::run_stepspan); }
