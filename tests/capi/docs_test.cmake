# The programs of docs/c-interface.md as printed: installs the built project
# into a scratch prefix, takes the page's first ```c, ```fortran and
# ```python blocks, builds the first two as the page builds them (gcc
# -std=c99 -Wall -Wextra -pedantic -Werror with pkg-config's flags; gfortran
# with the installed module), runs each and requires its output to be the
# ```text block that follows it on the page. Fortran and Python are skipped
# where FORTRAN_COMPILER or PYTHON is empty (no compiler or interpreter for the
# target). Variables:
# BUILD_DIR, SOURCE_DIR, WORK_DIR, C_COMPILER, FORTRAN_COMPILER, PYTHON (a
# list, as in languages_test.cmake), EMULATOR (a list).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(page ${SOURCE_DIR}/docs/c-interface.md)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${status}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(READ ${page} text)
# The body of the first block fenced as ```<language> at or after <from>,
# into <body>, and the offset just past its closing fence into <end>.
function(fenced language from body end)
  string(SUBSTRING "${text}" ${from} -1 rest)
  string(FIND "${rest}" "\n```${language}\n" open)
  if(open EQUAL -1)
    message(FATAL_ERROR "${page} has no ```${language} block where one is expected")
  endif()
  string(LENGTH "\n```${language}\n" fence)
  math(EXPR start "${open} + ${fence}")
  string(SUBSTRING "${rest}" ${start} -1 rest)
  string(FIND "${rest}" "\n```\n" close)
  math(EXPR close_length "${close} + 1")
  string(SUBSTRING "${rest}" 0 ${close_length} content)
  set(${body} "${content}" PARENT_SCOPE)
  math(EXPR after "${from} + ${start} + ${close_length} + 4")
  set(${end} ${after} PARENT_SCOPE)
endfunction()

# Runs COMMAND... and compares its output with the page's ```text block
# after offset <from>.
function(expect_output what from)
  fenced(text ${from} expected _)
  run(${ARGN})
  if(NOT output STREQUAL expected)
    file(WRITE ${WORK_DIR}/${what}.expected "${expected}")
    file(WRITE ${WORK_DIR}/${what}.printed "${output}")
    message(FATAL_ERROR "${what} prints other lines than the page shows: compare ${WORK_DIR}/${what}.printed "
                        "and ${what}.expected")
  endif()
  message(STATUS "${what}: built, run and printed what the page shows")
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
file(GLOB_RECURSE pc_files ${prefix}/*/structural.pc)
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})
set(ENV{PKG_CONFIG_PATH} "")
run(pkg-config --cflags --libs structural)
separate_arguments(cflags_libs UNIX_COMMAND "${output}")
run(pkg-config --libs structural)
separate_arguments(libs UNIX_COMMAND "${output}")
run(pkg-config --variable=libdir structural)
string(STRIP "${output}" libdir)
set(ENV{LD_LIBRARY_PATH} ${libdir})

fenced(c 0 program after_c)
file(WRITE ${WORK_DIR}/designs.c "${program}")
run(${C_COMPILER} -std=c99 -Wall -Wextra -pedantic -Werror -o designs designs.c ${cflags_libs})
expect_output(designs.c ${after_c} ${EMULATOR} ${WORK_DIR}/designs)

if(FORTRAN_COMPILER)
  fenced(fortran ${after_c} program after_fortran)
  file(WRITE ${WORK_DIR}/designs.f90 "${program}")
  run(pkg-config --variable=fortran_module structural)
  string(STRIP "${output}" module)
  run(${FORTRAN_COMPILER} -o designs_f ${module} designs.f90 ${libs})
  expect_output(designs.f90 ${after_fortran} ${EMULATOR} ${WORK_DIR}/designs_f)
else()
  message(STATUS "designs.f90: SKIPPED (no gfortran for this target)")
endif()

if(PYTHON)
  fenced(python 0 program after_python)
  file(WRITE ${WORK_DIR}/designs.py "${program}")
  expect_output(designs.py ${after_python}
                ${CMAKE_COMMAND} -E env STRUCTURAL_LIBRARY=${libdir}/libstructural.so ${PYTHON} designs.py)
else()
  message(STATUS "designs.py: SKIPPED (no Python for this target: .ci/target-python unpacks one)")
endif()
