# Installs the built project into a scratch prefix, builds the consumer
# example examples/library against the installed package twice, with the
# default flags and with value-changing ones, runs both and requires the
# same bits from each. Variables: BUILD_DIR, SOURCE_DIR, WORK_DIR,
# CXX_COMPILER, FAST_FLAGS, and for cross builds TOOLCHAIN_FILE and
# EMULATOR (a list).
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${status}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(toolchain "")
if(TOOLCHAIN_FILE)
  set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()

foreach(flavour IN ITEMS default fast)
  if(flavour STREQUAL "fast")
    set(flags "${FAST_FLAGS}")
  else()
    set(flags "")
  endif()
  set(dir ${WORK_DIR}/${flavour})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/library -B ${dir} ${toolchain}
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
      "-DCMAKE_CXX_FLAGS=${flags}" -DCMAKE_PREFIX_PATH=${prefix})
  run(${CMAKE_COMMAND} --build ${dir})
  run(${EMULATOR} ${dir}/evaluate_designs --bits)
  set(bits_${flavour} "${output}")
  run(${EMULATOR} ${dir}/evaluate_designs)
  message(STATUS "${flavour} build (${flags}):\n${output}")
endforeach()

string(LENGTH "${bits_default}" length)
if(length EQUAL 0)
  message(FATAL_ERROR "the consumer printed no results")
endif()
if(NOT bits_default STREQUAL bits_fast)
  file(WRITE ${WORK_DIR}/default.bits "${bits_default}")
  file(WRITE ${WORK_DIR}/fast.bits "${bits_fast}")
  message(FATAL_ERROR "the build with ${FAST_FLAGS} gives other bits: compare ${WORK_DIR}/default.bits and fast.bits")
endif()
message(STATUS "both builds give the same ${length} characters of result bits")
