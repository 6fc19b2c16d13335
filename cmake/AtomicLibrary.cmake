# Whether the library's atomic operations need the compiler's support
# library libatomic. Some targets have no instruction for an operation the
# library uses (riscv64 has none for a one-byte exchange, which
# std::atomic<bool>::exchange is), and the compiler calls libatomic for it;
# a consumer linking the installed library then needs -latomic too. Sets
# STRUCTURAL_ATOMIC_LIBRARY to "atomic" where it is needed, else to nothing.
#
# Checked on every configure, not cached: the answer follows the compiler
# and its flags (a -march that adds sub-word atomics makes it unneeded).
set(structural_atomic_check [=[
#include <atomic>
#include <cstdint>
std::atomic<bool> flag{false};
std::atomic<unsigned> count{0};
std::atomic<std::uint64_t> wide{0};
int main() {
  const bool was = flag.exchange(true, std::memory_order_acquire);
  flag.store(false, std::memory_order_release);
  count.fetch_add(1u);
  wide.fetch_add(1u);
  return int(was) + int(count.load()) + int(wide.load());
}
]=])

set(STRUCTURAL_ATOMIC_LIBRARY "")
try_compile(structural_atomic_inline
  SOURCE_FROM_CONTENT atomic_check.cpp "${structural_atomic_check}"
  NO_CACHE
  CXX_STANDARD 20)
if(NOT structural_atomic_inline)
  try_compile(structural_atomic_with_library
    SOURCE_FROM_CONTENT atomic_check.cpp "${structural_atomic_check}"
    LINK_LIBRARIES atomic
    NO_CACHE
    CXX_STANDARD 20
    OUTPUT_VARIABLE structural_atomic_log)
  if(NOT structural_atomic_with_library)
    message(FATAL_ERROR
      "${CMAKE_CXX_COMPILER} links the library's atomic operations neither by itself nor "
      "with libatomic (-latomic):\n${structural_atomic_log}")
  endif()
  set(STRUCTURAL_ATOMIC_LIBRARY atomic)
  message(STATUS "Atomic operations: libatomic needed, linked with structural::models and its consumers")
endif()
