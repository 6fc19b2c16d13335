# The floating-point evaluation check (cmake/FloatEvaluation.cmake) as a
# packager meets it: a probe project that includes it is configured with a
# row of CMAKE_CXX_FLAGS, each row reconfiguring the tree of the row before
# unless it starts a fresh one, and each outcome is compared with what the
# row expects. A reconfigured tree must come out as a fresh one with the same
# flags would: the check follows the flags every time.
# Variables: SOURCE_DIR, WORK_DIR, CXX_COMPILER, TOOLCHAIN_FILE (may be
# empty). For g++ on x86 (x86-64 or 32-bit).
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
]=])

set(toolchain "")
if(TOOLCHAIN_FILE)
  set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()

# Configures tree <tree> with <flags>; sets configure_status, configure_log
# and options (what the check set on the targets).
function(configure tree flags)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/probe -B ${WORK_DIR}/${tree} ${toolchain}
            -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
            -DFLOAT_EVALUATION=${SOURCE_DIR}/cmake/FloatEvaluation.cmake
            "-DCMAKE_CXX_FLAGS=${flags}"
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

# Rows: tree|flags|expected, where expected is SSE2 (SSE2 maths set, compile
# and link), NONE (nothing set), DEFAULT (what a fresh tree gives: the
# compiler's default maths decides) or REFUSED:<text of the message>.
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
  "reused|-mfpmath=387|SSE2")

set(failures "")
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 tree)
  list(GET fields 1 flags)
  list(GET fields 2 expected)
  configure(${tree} "${flags}")
  set(got "${options}")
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
    if(expected STREQUAL "DEFAULT")
      configure(fresh-${tree} "${flags}")
      set(want "${options}")
      file(REMOVE_RECURSE ${WORK_DIR}/fresh-${tree})
    else()
      set(want "${${expected}}")
    endif()
    if(NOT got STREQUAL want)
      set(problem "set '${got}', expected '${want}'")
    endif()
  endif()
  if(problem)
    string(APPEND failures "\n[${tree}] CMAKE_CXX_FLAGS='${flags}': ${problem}")
  else()
    message(STATUS "[${tree}] CMAKE_CXX_FLAGS='${flags}': ${expected} as expected")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "the floating-point evaluation check does not follow the flags:${failures}")
endif()
