# The floating-point evaluation check (cmake/FloatEvaluation.cmake) as a
# packager meets it: a probe project that includes it is configured with a
# row of CMAKE_CXX_FLAGS, each row reconfiguring the tree of the row before
# unless it starts a fresh one, and each outcome is compared with what the
# row expects. A reconfigured tree must come out as a fresh one with the same
# flags would: the check follows the flags every time.
# A multi-config generator (Ninja Multi-Config) builds every configuration
# with its own flags: rows of configuration flags check that each is
# checked, and the probe's check program is built in every configuration,
# which fails where extended precision reaches the compiler.
# Variables: SOURCE_DIR, WORK_DIR, CXX_COMPILER, TOOLCHAIN_FILE (may be
# empty), ROWS (single: the rows of one build type; multi: those of Ninja
# Multi-Config, which need MAKE_PROGRAM, ninja: without it the run says it
# skipped them). For g++ on x86 (x86-64 or 32-bit).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/probe)
file(WRITE ${WORK_DIR}/probe/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(float_evaluation_probe LANGUAGES CXX)
include(${FLOAT_EVALUATION})
get_directory_property(compile COMPILE_OPTIONS)
get_directory_property(link LINK_OPTIONS)
file(WRITE ${CMAKE_BINARY_DIR}/options.txt "compile: ${compile}; link: ${link}")
add_executable(own_types own_types.cpp)
]=])
file(WRITE ${WORK_DIR}/probe/own_types.cpp [=[
#include <cfloat>
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "built with extended-precision evaluation"
#endif
int main() { return 0; }
]=])

set(toolchain "")
if(TOOLCHAIN_FILE)
  set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()

# Configures tree <tree> with <flags>, the CMAKE_CXX_FLAGS or, in a tree
# whose name starts with "multi", "-DCMAKE_CXX_FLAGS_<CONFIG>=..." arguments
# for Ninja Multi-Config; sets configure_status, configure_log and options
# (what the check set on the targets).
function(configure tree flags)
  if(tree MATCHES "^multi")
    set(arguments -G "Ninja Multi-Config" -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} ${flags})
  else()
    set(arguments -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS=${flags}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/probe -B ${WORK_DIR}/${tree} ${toolchain}
            -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
            -DFLOAT_EVALUATION=${SOURCE_DIR}/cmake/FloatEvaluation.cmake
            ${arguments}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(options "")
  if(status EQUAL 0)
    file(READ ${WORK_DIR}/${tree}/options.txt options)
  endif()
  set(configure_status ${status} PARENT_SCOPE)
  # CMake wraps a message's lines: one space for each run of white space.
  string(REGEX REPLACE "[ \n]+" " " log "${out}${err}")
  set(configure_log "${log}" PARENT_SCOPE)
  set(options "${options}" PARENT_SCOPE)
endfunction()

set(SSE2 "compile: -msse2;-mfpmath=sse; link: -msse2;-mfpmath=sse")
set(NONE "compile: ; link: ")
# SSE2 maths for configuration Release alone where the compiler's default
# maths is SSE2 (x86-64); where it is x87 (32-bit x86) every configuration
# has it already, as with no flags.
set(RELEASE_SSE2 "compile: $<$<CONFIG:Release>:-msse2>;$<$<CONFIG:Release>:-mfpmath=sse>; link: $<$<CONFIG:Release>:-msse2>;$<$<CONFIG:Release>:-mfpmath=sse>")
if(ROWS STREQUAL "multi" AND MAKE_PROGRAM)
  configure(multi-default "")
  if(NOT options STREQUAL "${NONE}")
    set(RELEASE_SSE2 "${options}")
  endif()
endif()

# Rows: tree|flags|expected, where expected is SSE2 (SSE2 maths set, compile
# and link), RELEASE_SSE2 (set for configuration Release alone), NONE
# (nothing set), DEFAULT (what a fresh tree with the same flags gives: the
# compiler's default maths decides), BUILDS (whatever is set; multi-config
# only, where the probe must build in every configuration in any case) or
# REFUSED:<text of the message>. A tree named multi... is configured for
# Ninja Multi-Config with the row's -D arguments.
set(rows
  "reused|-msse2 -mfpmath=sse|NONE"
  "reused|-mfpmath=387|SSE2"
  "reused||DEFAULT"
  "reused|-msse2 -mfpmath=sse|NONE"
  "reused|-mfpmath=387 -O2|SSE2"
  # A warning about another flag is no failure of the maths.
  "format|-mfpmath=387 -Wformat-security|SSE2"
  "format|-Wformat-security|DEFAULT"
  # SSE off is refused with the cause, in a fresh tree and a reused one.
  "nosse|-mno-sse2|REFUSED:turn SSE off"
  "reused|-mno-sse2 -mfpmath=387|REFUSED:turn SSE off"
  "reused|-mfpmath=387|SSE2"
  # Multi-config: x87 maths in one configuration's flags, in another's, in
  # those of all; SSE off in one configuration's.
  "multi|-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG -mfpmath=387|RELEASE_SSE2"
  "multi|-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG|DEFAULT"
  "multi|-DCMAKE_CXX_FLAGS=-mfpmath=387|BUILDS"
  "multi-sse|-DCMAKE_CXX_FLAGS_DEBUG=-g -mno-sse2|REFUSED:configuration Debug\\), which turn SSE off")

set(failures "")
set(skipped "")
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 tree)
  list(GET fields 1 flags)
  list(GET fields 2 expected)
  if(tree MATCHES "^multi")
    if(NOT ROWS STREQUAL "multi")
      continue()
    elseif(NOT MAKE_PROGRAM)
      set(skipped "ninja")
      continue()
    endif()
  elseif(NOT ROWS STREQUAL "single")
    continue()
  endif()
  configure(${tree} "${flags}")
  set(got "${options}")
  set(label "CMAKE_CXX_FLAGS='${flags}'")
  if(tree MATCHES "^multi")
    set(label "${flags}")
  endif()
  set(problem "")
  if(expected MATCHES "^REFUSED:(.*)")
    set(text "${CMAKE_MATCH_1}")
    if(configure_status EQUAL 0)
      set(problem "configured (${got}), expected a refusal saying '${text}'")
    elseif(NOT configure_log MATCHES "${text}")
      set(problem "refused without saying '${text}':\n${configure_log}")
    endif()
  elseif(NOT configure_status EQUAL 0)
    set(problem "configure failed:\n${configure_log}")
  else()
    if(expected STREQUAL "BUILDS")
      set(want "${got}")
    elseif(expected STREQUAL "DEFAULT")
      configure(${tree}-fresh "${flags}")
      set(want "${options}")
      file(REMOVE_RECURSE ${WORK_DIR}/${tree}-fresh)
    else()
      set(want "${${expected}}")
    endif()
    if(NOT got STREQUAL want)
      set(problem "set '${got}', expected '${want}'")
    elseif(tree MATCHES "^multi")
      # What the compiler was given, in every configuration.
      foreach(config Debug Release RelWithDebInfo)
        execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/${tree} --config ${config}
                        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
        if(NOT status EQUAL 0)
          string(APPEND problem "the probe does not build in ${config}:\n${out}")
        endif()
      endforeach()
    endif()
  endif()
  if(problem)
    string(APPEND failures "\n[${tree}] ${label}: ${problem}")
  else()
    message(STATUS "[${tree}] ${label}: ${expected} as expected")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "the floating-point evaluation check does not follow the flags:${failures}")
endif()
if(skipped)
  message(STATUS "skipped: the multi-config rows (no ${skipped} program)")
endif()
