#pragma once
// The floating-point environment the models' bits are defined in: round to
// nearest, subnormal values kept as they are, every exception masked (a
// division by zero gives an infinity and an invalid operation a NaN, which
// flow into the results). A caller's process may have changed it (a program
// linked with -ffast-math sets flush-to-zero and denormals-are-zero at
// start-up; a caller may set another rounding mode or unmask a trap), so every
// entry point of the library evaluates inside a StandardFloatingPoint, which
// sets that environment for its scope and puts the caller's back after. Where
// the caller's environment is already the standard one, it costs one read of
// the control register.
#include <cfenv>
#include <cstdint>

#if defined(__SSE2_MATH__) || defined(__SSE_MATH__)
#include <xmmintrin.h>
#endif

namespace structural::detail {

class StandardFloatingPoint {
 public:
#if defined(__SSE2_MATH__) || defined(__SSE_MATH__)
  // SSE arithmetic takes its rounding, flush and trap modes from MXCSR alone.
  static constexpr unsigned FLUSH_AND_ROUNDING = 0x8000u /* FTZ */ | 0x0040u /* DAZ */ | 0x6000u /* RC */;
  static constexpr unsigned ALL_MASKED = 0x1F80u;  // the six exception masks
  static unsigned standard(unsigned csr) { return (csr & ~FLUSH_AND_ROUNDING) | ALL_MASKED; }

  StandardFloatingPoint() noexcept : saved_(_mm_getcsr()) {
    if (standard(saved_) != saved_) _mm_setcsr(standard(saved_));
  }
  ~StandardFloatingPoint() {
    if (standard(saved_) != saved_) _mm_setcsr(saved_);
  }

 private:
  unsigned saved_;
#elif defined(__aarch64__)
  // FPCR: FZ (bit 24) flushes subnormals, RMode (bits 22-23) rounds, bits 8-12
  // and 15 enable the exception traps.
  static constexpr std::uint64_t NONSTANDARD = (1ull << 24) | (3ull << 22) | (0x1Full << 8) | (1ull << 15);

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
  // Elsewhere through <cfenv>: feholdexcept masks every trap and keeps the
  // caller's environment, fesetenv brings it back with its flags.
  StandardFloatingPoint() noexcept {
    std::feholdexcept(&saved_);
    std::fesetround(FE_TONEAREST);
  }
  ~StandardFloatingPoint() { std::fesetenv(&saved_); }

 private:
  std::fenv_t saved_;
#endif

 public:
  StandardFloatingPoint(const StandardFloatingPoint&) = delete;
  StandardFloatingPoint& operator=(const StandardFloatingPoint&) = delete;
};

}  // namespace structural::detail
