# The folders of the project form one chain: each folder's files include the
# headers of their own folder and of the folders on the levels below it, none
# of a folder on its own level or above. Levels, lowest first:
#   scalar/, records/, include/structural/   the scalar types, the record
#                                            layer, the public headers
#   beam/, truss/                            the models and their programs' runs
#   library/                                 the library's entry points
#   python/src/, capi/                       the Python extension module, the
#                                            C interface
# A folder's headers are included as "<last folder name>/<name>.hpp". The
# tests, the fuzz targets, the benchmarks and the examples stand above every
# level and are not checked.
#   cmake -DSOURCE_DIR=<root> -P check_folder_chain.cmake
# fails naming every include that breaks the chain.
cmake_minimum_required(VERSION 3.25)
set(levels "scalar records include/structural" "beam truss" "library" "python/src capi")

set(level_of_prefix)
set(level 0)
foreach(folders IN LISTS levels)
  string(REPLACE " " ";" folders "${folders}")
  foreach(folder IN LISTS folders)
    get_filename_component(prefix ${folder} NAME)
    set(level_${prefix} ${level})
    list(APPEND all_folders ${folder})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

set(broken)
foreach(folder IN LISTS all_folders)
  get_filename_component(own ${folder} NAME)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][A-Za-z0-9_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([A-Za-z0-9_]+)/.*" "\\1" prefix "${line}")
      if(prefix STREQUAL own OR NOT DEFINED level_${prefix})
        continue()
      endif()
      if(NOT level_${prefix} LESS level_${own})
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        list(APPEND broken "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "Includes of a folder on the same level or above:\n  ${text}")
endif()
