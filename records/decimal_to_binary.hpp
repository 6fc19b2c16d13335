#pragma once
// Exact conversion of a decimal number, digits * 10^power, to the nearest
// single- or double-precision number (ties to even), with integer
// arithmetic only: no library conversion and no locale.
#include <cstdint>
#include <string_view>

namespace records {

enum class BinaryRange { InRange, Overflow };

// digits: the significant decimal digits, no leading or trailing zeros, at
// least one. A value that rounds below the smallest subnormal number gives
// zero (InRange); one that rounds beyond the largest finite number gives
// Overflow and leaves value unchanged.
BinaryRange decimal_to_float(std::string_view digits, std::int64_t power, float& value);
BinaryRange decimal_to_double(std::string_view digits, std::int64_t power, double& value);

}  // namespace records
