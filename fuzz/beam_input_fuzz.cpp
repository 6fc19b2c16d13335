// The whole input stage of stepspan in-process: any bytes as BeamIn.txt, read
// into the design values or ended by a failure, and on success the beam
// evaluated from what was read.
//
// The count record asks for a status: -1, 59 or 64, with nothing else read.
// A value record asks for none: its failure is fatal, 24, 59 or 64, on unit
// 10 and the file opened. Slots that no value record reaches keep zero, and
// every value read is a finite number.
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

#include "beam/beam_input.hpp"
#include "beam/beam_model.hpp"
#include "fuzz_input.hpp"

namespace records = structural::records;

namespace beam = structural::beam::detail;

namespace {

bool all_zero_bytes(const char* text, int length) {
  for (int k = 0; k < length; ++k)
    if (text[k] != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  records::RecordFile file;
  fuzz_support::open_input(data, size, file);

  beam::BeamInput in;
  std::int32_t status = 0;
  const int fatal = fuzz_support::fatal_failure_of([&] { status = beam::read_beam_input(file, in); });
  FUZZ_CHECK(status == 0 || status == -1 || status == 59 || status == 64);
  FUZZ_CHECK(fatal == 0 || fatal == 24 || fatal == 59 || fatal == 64);
  if (status != 0) {
    FUZZ_CHECK(fatal == 0);
    FUZZ_CHECK(in.NVALUES == 0);  // the count item keeps its old value
  }

  // Value records are read only for slots 1 to NVALUES.
  const std::int32_t read = status == 0 && in.NVALUES > 0 ? in.NVALUES : 0;
  for (std::int32_t k = 0; k < beam::VALUE_SLOTS; ++k) {
    if (k >= read) FUZZ_CHECK(std::bit_cast<std::uint32_t>(in.XVALUES[k]) == 0);
    FUZZ_CHECK(std::isfinite(in.XVALUES[k]));
  }
  for (std::int32_t k = read; k < beam::LABEL_SLOTS; ++k)
    FUZZ_CHECK(all_zero_bytes(in.LABELS[k], beam::LABEL_LENGTH));

  if (status == 0 && fatal == 0) {
    float VOLUME = 0.0f;
    float CONSTRAINTS[structural::beam::CONSTRAINTS] = {};
    beam::EVALUATE_BEAM(std::span<const float, structural::beam::SEGMENTS>(in.XVALUES, structural::beam::SEGMENTS),
                        std::span<const float, structural::beam::SEGMENTS>(in.XVALUES + structural::beam::SEGMENTS, structural::beam::SEGMENTS),
                        beam::STANDARD_BEAM, VOLUME, CONSTRAINTS);
  }
  return 0;
}
