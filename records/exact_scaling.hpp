#pragma once
// The exact scaling behind the general paths of the renderings: a float's
// magnitude times a power of ten, split into its integer part and how the
// rest compares with one half, exactly. Internal to the record layer.
#include "records/wide_integer.hpp"

namespace structural::records {

// How the part of a scaled value below its integer part compares with one half.
enum class Remainder { Below, Half, Above };

struct Scaled {
  Wide quotient;   // floor(magnitude * 10^scale)
  Remainder rest;  // magnitude * 10^scale - quotient against 1/2
};

// magnitude: finite and above zero, and the quotient below 2^128 (as for
// every magnitude below 2^64 with a scale up to 19, and for the seven digits
// of a free-form real); anything else is a logic error, checked.
Scaled scale_exactly(float magnitude, int scale);

}  // namespace structural::records
