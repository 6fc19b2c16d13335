# The results are exact only where each single-precision operation rounds as
# the same operation evaluated in double and stored does: floating-point
# evaluation in the operands' own types, FLT_EVAL_METHOD 0. x87 maths (32-bit
# x86 by default, or -mfpmath=387 anywhere on x86) keeps such values
# unrounded in 80-bit registers and moves printed digits of the truss
# results. On such a target the project compiles and links its own targets
# with SSE2 maths when the compiler gives FLT_EVAL_METHOD 0 with them, and
# otherwise stops here: a build that would print other digits is never made
# silently.
#
# The check compiles with the flags the sources are compiled with
# (CMAKE_CXX_FLAGS and the build type's) and runs on every configure, with
# nothing cached: a tree reconfigured with other flags is checked again.
# A multi-config generator (Ninja Multi-Config) leaves CMAKE_BUILD_TYPE
# aside and builds each of CMAKE_CONFIGURATION_TYPES with its own flags:
# each is checked, and SSE2 maths is set for those that need it alone.
# It tests what the flags do (the value of FLT_EVAL_METHOD), not whether the
# compiler is silent about them: a compiler that ignores -mfpmath=sse keeps
# FLT_EVAL_METHOD 2 and fails the check anyway, and a warning about some
# other flag is no reason to stop.
set(structural_float_eval_check [=[
#include <cfloat>
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "floating-point expressions are not evaluated in their operands' own types"
#endif
int main() { return 0; }
]=])
set(structural_sse2_maths -msse2 -mfpmath=sse)

# Compiles the check with the flags of configuration <config> and the
# arguments. Sets <outcome> to OWN_TYPES (FLT_EVAL_METHOD 0), EXTENDED (the
# check's #error) or FAILED (the compiler refused something else), and
# <messages> to the compiler's error and warning lines.
function(structural_float_eval_try config outcome messages)
  set(CMAKE_TRY_COMPILE_CONFIGURATION "${config}")
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  try_compile(compiled
    SOURCE_FROM_CONTENT float_eval_check.cpp "${structural_float_eval_check}"
    COMPILE_DEFINITIONS ${ARGN}
    NO_CACHE
    OUTPUT_VARIABLE log)
  string(REGEX MATCHALL "[^\n]*(error|warning):[^\n]*" lines "${log}")
  list(FILTER lines EXCLUDE REGEX "^(gmake|make|ninja)")
  list(JOIN lines "\n" lines)
  set(${messages} "${lines}" PARENT_SCOPE)
  if(compiled)
    set(${outcome} OWN_TYPES PARENT_SCOPE)
  elseif(log MATCHES "not evaluated in their operands' own types")
    set(${outcome} EXTENDED PARENT_SCOPE)
  else()
    set(${outcome} FAILED PARENT_SCOPE)
  endif()
endfunction()

# Checks configuration <config> (the build type, or one of a multi-config
# generator's configurations when <multi_config> is true): stops with a
# message where its flags turn SSE off or give extended precision that SSE2
# maths does not mend, and otherwise sets SSE2 maths where it needs it.
function(structural_float_eval_check config multi_config)
  string(TOUPPER "${config}" upper)
  string(STRIP "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}}" structural_float_flags)
  if(structural_float_flags STREQUAL "")
    set(structural_flags_named "no flags")
  else()
    set(structural_flags_named "the flags '${structural_float_flags}'")
  endif()
  set(structural_for_config "")
  if(multi_config)
    string(APPEND structural_flags_named " (CMAKE_CXX_FLAGS and CMAKE_CXX_FLAGS_${upper} of configuration ${config})")
    set(structural_for_config " built in configuration ${config}")
  endif()

  # SSE2 maths on a processor told to have no SSE would be code for another
  # processor than the one asked for, and no other maths gives these digits on
  # x86. Refused before the check, whose outcome with SSE off is the
  # compiler's choice (g++ reports x87 maths; clang++ on x86-64 reports
  # FLT_EVAL_METHOD 0, then fails on double arithmetic).
  if(structural_float_flags MATCHES "(^| )-mno-sse[0-9.]*( |$)")
    message(FATAL_ERROR
      "${CMAKE_CXX_COMPILER} is given ${structural_flags_named}, which turn SSE off. This "
      "project's exact results need SSE2 maths on x86; x87 maths (extended precision) would "
      "print other last digits than every other build of these programs. Remove '-mno-sse' "
      "and '-mno-sse2': where the compiler's default is x87 maths (32-bit x86), the project "
      "then sets '-msse2 -mfpmath=sse' on its own targets, and its programs need a processor "
      "with SSE2.")
  endif()

  structural_float_eval_try("${config}" structural_float_eval structural_float_messages)
  if(structural_float_eval STREQUAL "FAILED")
    message(FATAL_ERROR
      "${CMAKE_CXX_COMPILER} does not compile a test program with ${structural_flags_named}:\n"
      "${structural_float_messages}")
  elseif(structural_float_eval STREQUAL "EXTENDED")
    structural_float_eval_try("${config}" structural_float_eval_sse2 structural_float_messages
                              ${structural_sse2_maths})
    if(structural_float_eval_sse2 STREQUAL "FAILED")
      message(FATAL_ERROR
        "${CMAKE_CXX_COMPILER} with ${structural_flags_named} evaluates floating-point "
        "expressions in extended precision (FLT_EVAL_METHOD is not 0, as with x87 maths), and "
        "fails on the check with '-msse2 -mfpmath=sse' added, which evaluate them in SSE2 "
        "registers. The compiler says:\n"
        "${structural_float_messages}\n"
        "Such a build would print other last digits than every other build of these programs. "
        "Configure with target flags in CMAKE_CXX_FLAGS that make FLT_EVAL_METHOD 0 (SSE2 maths "
        "on 32-bit x86), or with another compiler.")
    elseif(structural_float_eval_sse2 STREQUAL "EXTENDED")
      message(FATAL_ERROR
        "${CMAKE_CXX_COMPILER} with ${structural_flags_named} evaluates floating-point "
        "expressions in extended precision (FLT_EVAL_METHOD is not 0, as with x87 maths), and "
        "still does with '-msse2 -mfpmath=sse' added. Such a build would print other last "
        "digits than every other build of these programs. Configure with target flags in "
        "CMAKE_CXX_FLAGS that make FLT_EVAL_METHOD 0 (SSE2 maths on 32-bit x86), or with "
        "another compiler.")
    endif()
    message(STATUS "Floating-point evaluation: extended precision with ${structural_flags_named}; "
                   "SSE2 maths (-msse2 -mfpmath=sse) set on this project's targets${structural_for_config}")
    # Compiled and linked: a Release link generates code again across files,
    # and must do so with the same maths. For one configuration of several,
    # only where that configuration is built.
    set(maths ${structural_sse2_maths})
    if(multi_config)
      list(TRANSFORM maths PREPEND "$<$<CONFIG:${config}>:")
      list(TRANSFORM maths APPEND ">")
    endif()
    add_compile_options(${maths})
    add_link_options(${maths})
  endif()
endfunction()

get_property(structural_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(structural_multi_config)
  if(NOT CMAKE_CONFIGURATION_TYPES)
    message(FATAL_ERROR "The generator ${CMAKE_GENERATOR} builds several configurations, and "
                        "CMAKE_CONFIGURATION_TYPES names none: set the configurations to build.")
  endif()
  foreach(structural_config IN LISTS CMAKE_CONFIGURATION_TYPES)
    structural_float_eval_check("${structural_config}" TRUE)
  endforeach()
else()
  structural_float_eval_check("${CMAKE_BUILD_TYPE}" FALSE)
endif()
