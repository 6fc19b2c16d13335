// Which copy of the lanes batches take (library/lanes_target.hpp).
#include "library/lanes_target.hpp"

#include <atomic>

namespace structural::detail {

namespace {

LanesTarget best_available() noexcept {
  return lanes_target_available(LanesTarget::avx2) ? LanesTarget::avx2 : LanesTarget::baseline;
}

std::atomic<LanesTarget>& chosen() noexcept {
  static std::atomic<LanesTarget> target{best_available()};
  return target;
}

}  // namespace

bool lanes_target_available(LanesTarget target) noexcept {
  switch (target) {
    case LanesTarget::baseline:
      return true;
    case LanesTarget::avx2:
#if defined(STRUCTURAL_LANES_HAVE_AVX2)
      // libgcc's and compiler-rt's CPU model: AVX2 set in CPUID and the
      // operating system saving the ymm registers.
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

LanesTarget lanes_target() noexcept { return chosen().load(std::memory_order_relaxed); }

bool force_lanes_target(LanesTarget target) noexcept {
  if (!lanes_target_available(target)) return false;
  chosen().store(target, std::memory_order_relaxed);
  return true;
}

}  // namespace structural::detail
