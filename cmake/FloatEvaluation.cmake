# The results are exact only where each single-precision operation rounds as
# the same operation evaluated in double and stored does: floating-point
# evaluation in the operands' own types, FLT_EVAL_METHOD 0. x87 maths (32-bit
# x86 by default) keeps such values unrounded in 80-bit registers and moves
# printed digits of the truss results. On such a target the project compiles
# its own targets with SSE2 maths when the compiler accepts it, and otherwise
# stops here: a build that would print other digits is never made silently.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

set(structural_float_eval_check [=[
#include <cfloat>
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "floating-point expressions are not evaluated in their operands' own types"
#endif
int main() { return 0; }
]=])
set(structural_sse2_maths -msse2 -mfpmath=sse)

cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("${structural_float_eval_check}" STRUCTURAL_FLOAT_EVAL_OWN_TYPES)
if(NOT STRUCTURAL_FLOAT_EVAL_OWN_TYPES)
  # -Werror: a compiler that ignores an option with a warning fails too.
  list(JOIN structural_sse2_maths " " CMAKE_REQUIRED_FLAGS)
  string(APPEND CMAKE_REQUIRED_FLAGS " -Werror")
  check_cxx_source_compiles("${structural_float_eval_check}" STRUCTURAL_FLOAT_EVAL_WITH_SSE2)
  if(NOT STRUCTURAL_FLOAT_EVAL_WITH_SSE2)
    message(FATAL_ERROR
      "${CMAKE_CXX_COMPILER} evaluates floating-point expressions in extended precision "
      "(FLT_EVAL_METHOD is not 0, as with x87 maths on 32-bit x86) and does not accept "
      "'-msse2 -mfpmath=sse' to evaluate them in SSE2 registers. Such a build would print "
      "other last digits than every other build of these programs. Configure with target "
      "flags in CMAKE_CXX_FLAGS that make FLT_EVAL_METHOD 0 (SSE2 maths on 32-bit x86), or "
      "with another compiler.")
  endif()
  message(STATUS "Floating-point evaluation: extended precision by default; "
                 "SSE2 maths (-msse2 -mfpmath=sse) set on this project's targets")
  add_compile_options(${structural_sse2_maths})
endif()
cmake_pop_check_state()
