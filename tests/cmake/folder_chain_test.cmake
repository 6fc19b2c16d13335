# The folder chain check (cmake/check_folder_chain.cmake): the project's own
# tree passes it, and the tree of folder_chain/ fails it, its two breaks named
# (a header of the scalar types including one of the library above it, a
# model including the other model's header on its own level) and its
# allowed includes not (a folder's own headers, a lower level's, system
# headers).
# Variables: SOURCE_DIR, CHECK (the check's script).
cmake_minimum_required(VERSION 3.25)

function(check tree)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(status ${status} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

check(${SOURCE_DIR})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The project's folders do not form one chain:\n${out}")
endif()

check(${CMAKE_CURRENT_LIST_DIR}/folder_chain)
if(status EQUAL 0)
  message(FATAL_ERROR "The check passed a tree with includes up the chain")
endif()
string(REGEX MATCHALL "\n    [^\n]+" named "${out}")
set(expected
  "\n    scalar/model_scalar.hpp: #include \"library/batch.hpp\""
  "\n    beam/beam_model.cpp:   #  include <truss/statik.hpp>")
if(NOT named STREQUAL expected)
  message(FATAL_ERROR "The check named other includes than the two breaks:\n${out}")
endif()
