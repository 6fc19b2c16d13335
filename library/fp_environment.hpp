#pragma once
// The floating-point environment the models' bits are defined in: round to
// nearest, subnormal values kept as they are. A caller's process may have
// changed it (a program linked with -ffast-math sets flush-to-zero and
// denormals-are-zero at start-up; a caller may set another rounding mode), so
// every entry point of the library evaluates inside a StandardFloatingPoint,
// which sets that environment for its scope and puts the caller's back after.
#include <cfenv>
#include <cstdint>

#if defined(__SSE2_MATH__) || defined(__SSE_MATH__)
#include <xmmintrin.h>
#endif

namespace structural::detail {

class StandardFloatingPoint {
 public:
#if defined(__SSE2_MATH__) || defined(__SSE_MATH__)
  // SSE arithmetic takes its rounding and its flush modes from MXCSR alone.
  static constexpr unsigned NONSTANDARD = 0x8000u /* FTZ */ | 0x0040u /* DAZ */ | 0x6000u /* RC */;
  StandardFloatingPoint() noexcept : saved_(_mm_getcsr()) {
    if (saved_ & NONSTANDARD) _mm_setcsr(saved_ & ~NONSTANDARD);
  }
  ~StandardFloatingPoint() {
    if (saved_ & NONSTANDARD) _mm_setcsr(saved_);
  }

 private:
  unsigned saved_;
#elif defined(__aarch64__)
  // FPCR: FZ (bit 24) flushes subnormals, RMode (bits 22-23) rounds.
  static constexpr std::uint64_t NONSTANDARD = (1ull << 24) | (3ull << 22);
  StandardFloatingPoint() noexcept : saved_(read()) {
    if (saved_ & NONSTANDARD) write(saved_ & ~NONSTANDARD);
  }
  ~StandardFloatingPoint() {
    if (saved_ & NONSTANDARD) write(saved_);
  }

 private:
  static std::uint64_t read() noexcept {
    std::uint64_t fpcr;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    return fpcr;
  }
  static void write(std::uint64_t fpcr) noexcept { asm volatile("msr fpcr, %0" : : "r"(fpcr)); }
  std::uint64_t saved_;
#else
  StandardFloatingPoint() noexcept : saved_(std::fegetround()) {
    if (saved_ != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  }
  ~StandardFloatingPoint() {
    if (saved_ != FE_TONEAREST) std::fesetround(saved_);
  }

 private:
  int saved_;
#endif

 public:
  StandardFloatingPoint(const StandardFloatingPoint&) = delete;
  StandardFloatingPoint& operator=(const StandardFloatingPoint&) = delete;
};

}  // namespace structural::detail
