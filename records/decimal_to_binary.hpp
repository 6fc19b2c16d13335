#pragma once
// Exact conversion of a decimal number, digits * 10^power, to the nearest
// single- or double-precision number (ties to even), with integer
// arithmetic only: no library conversion and no locale.
#include <cstdint>
#include <string_view>

#include "records/io_failure.hpp"

namespace structural::records {

// digits: the significant decimal digits, no leading or trailing zeros, at
// least one (checked: anything else is a logic error). A value that rounds
// below the smallest subnormal number gives zero; one that rounds beyond the
// largest finite number is the conversion failure 64.
Outcome<float> decimal_to_float(std::string_view digits, std::int64_t power);
Outcome<double> decimal_to_double(std::string_view digits, std::int64_t power);

}  // namespace structural::records
