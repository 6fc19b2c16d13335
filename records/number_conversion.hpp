#pragma once
// The second stage of reading a number: a scanned number converted exactly
// to an item's kind, the result and the failure together as a value.
#include <cstdint>

#include "records/io_failure.hpp"
#include "records/number_scan.hpp"

namespace records {

// The single-precision number nearest to the scanned value; 64 when the
// magnitude is beyond the single-precision range. A magnitude below the
// smallest subnormal number gives zero.
Converted<float> convert_real(const ScannedNumber& number);

// A 32-bit integer: an integer form must lie in range; a form with a point or
// an exponent is converted as a double-precision real and truncated toward
// zero; 64 when the result is out of range.
Converted<std::int32_t> convert_integer(const ScannedNumber& number);

}  // namespace records
