# The C interface from three languages against the installed package:
# installs the built project into a scratch prefix; writes the designs and
# the C++ API's results (REFERENCE, the C++ program capi_reference); builds
# the C program same_bits.c with `gcc -std=c99 -Wall -Wextra -pedantic
# -Werror` and the flags of `pkg-config --cflags --libs structural`, once as
# it is and once with FAST_FLAGS, and as a C-only CMake project linking the
# package's target structural::c; builds the Fortran program (the installed
# module structural_c.f90 and same_bits.f90) with gfortran and pkg-config's
# flags; runs each, and same_bits.py with PYTHON through ctypes; and
# requires every result file of each to be the C++ API's, byte for byte. A
# language whose compiler or interpreter is not given (FORTRAN_COMPILER,
# PYTHON empty: none for the target) is skipped with a message. Variables:
# BUILD_DIR, SOURCE_DIR, WORK_DIR, REFERENCE, C_COMPILER, FAST_FLAGS,
# FORTRAN_COMPILER, PYTHON (a list: an emulator and its arguments before
# the interpreter, in a cross build), and for cross builds TOOLCHAIN_FILE and
# EMULATOR (a list).
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(here ${SOURCE_DIR}/tests/capi)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${status}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
# Only the installed package's pkg-config file, whatever else the machine has.
file(GLOB_RECURSE pc_files ${prefix}/*/structural.pc)
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})
set(ENV{PKG_CONFIG_PATH} "")
run(pkg-config --cflags --libs structural)
string(STRIP "${output}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
run(pkg-config --variable=libdir structural)
string(STRIP "${output}" libdir)
set(ENV{LD_LIBRARY_PATH} ${libdir})

file(MAKE_DIRECTORY ${WORK_DIR}/reference)
run(${EMULATOR} ${REFERENCE} ${WORK_DIR}/reference)
file(GLOB references RELATIVE ${WORK_DIR}/reference ${WORK_DIR}/reference/*_results.bin
     ${WORK_DIR}/reference/*_derivatives.bin ${WORK_DIR}/reference/*_problem.bin)

# Every result file of OUT, single form and batch, is the reference's.
function(compare language out)
  foreach(name IN LISTS references)
    string(REPLACE ".bin" "_batch.bin" batch ${name})
    foreach(file ${name} ${batch})
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${out}/${file} ${WORK_DIR}/reference/${name}
                      RESULT_VARIABLE differ)
      if(differ)
        message(FATAL_ERROR "${language}: ${out}/${file} is not the C++ API's ${WORK_DIR}/reference/${name}")
      endif()
    endforeach()
  endforeach()
  list(LENGTH references count)
  message(STATUS "${language}: the same bytes as the C++ API in all ${count} result files, single and batch forms")
endfunction()

set(languages "")
foreach(flavour IN ITEMS default fast)
  set(flags "")
  if(flavour STREQUAL "fast")
    separate_arguments(flags UNIX_COMMAND "${FAST_FLAGS}")
  endif()
  set(out ${WORK_DIR}/c-${flavour})
  file(MAKE_DIRECTORY ${out})
  run(${C_COMPILER} -std=c99 -Wall -Wextra -pedantic -Werror ${flags} -o ${out}/same_bits_c ${here}/same_bits.c
      ${pc_flags})
  run(${EMULATOR} ${out}/same_bits_c ${WORK_DIR}/reference ${out})
  list(JOIN flags " " shown)
  if(shown)
    set(shown " ${shown}")
  endif()
  compare("C (${C_COMPILER}${shown})" ${out})
endforeach()
# The same C program as a CMake project of the C language alone, through
# the package's target structural::c.
set(consumer ${WORK_DIR}/cmake-consumer)
file(MAKE_DIRECTORY ${consumer})
file(WRITE ${consumer}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(same_bits_c LANGUAGES C)
find_package(structural 1.0 CONFIG REQUIRED)
add_executable(same_bits_c ${here}/same_bits.c)
set_target_properties(same_bits_c PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(same_bits_c PRIVATE -Wall -Wextra -pedantic -Werror)
target_link_libraries(same_bits_c PRIVATE structural::c)
")
set(toolchain "")
if(TOOLCHAIN_FILE)
  set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE} -DCMAKE_FIND_ROOT_PATH=${prefix})
endif()
run(${CMAKE_COMMAND} -S ${consumer} -B ${consumer}/build ${toolchain} -DCMAKE_C_COMPILER=${C_COMPILER}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${consumer}/build)
set(out ${consumer}/out)
file(MAKE_DIRECTORY ${out})
run(${EMULATOR} ${consumer}/build/same_bits_c ${WORK_DIR}/reference ${out})
compare("C through the CMake target structural::c" ${out})
list(APPEND languages C)

if(FORTRAN_COMPILER)
  set(out ${WORK_DIR}/fortran)
  file(MAKE_DIRECTORY ${out})
  # The installed module's source; gfortran writes the module file into the
  # folder it runs in.
  run(pkg-config --variable=fortran_module structural)
  string(STRIP "${output}" module)
  execute_process(COMMAND ${FORTRAN_COMPILER} -std=f2018 -Wall -Wextra -Werror -O2 -o ${out}/same_bits_f
                          ${module} ${here}/same_bits.f90 ${pc_flags}
                  WORKING_DIRECTORY ${out} RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${FORTRAN_COMPILER} failed:\n${err}")
  endif()
  run(${EMULATOR} ${out}/same_bits_f ${WORK_DIR}/reference ${out})
  compare("Fortran (${FORTRAN_COMPILER})" ${out})
  list(APPEND languages Fortran)
else()
  message(STATUS "Fortran: SKIPPED (no gfortran for this target)")
endif()

if(PYTHON)
  set(out ${WORK_DIR}/python)
  file(MAKE_DIRECTORY ${out})
  run(${PYTHON} ${here}/same_bits.py ${libdir}/libstructural.so ${WORK_DIR}/reference ${out})
  list(JOIN PYTHON " " shown)
  compare("Python (${shown}, ctypes)" ${out})
  list(APPEND languages Python)
else()
  message(STATUS "Python: SKIPPED (no Python for this target: .ci/target-python unpacks one)")
endif()
list(JOIN languages ", " languages)
message(STATUS "the same bits as the C++ API from ${languages}")
