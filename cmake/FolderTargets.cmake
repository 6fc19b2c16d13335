# How a folder of the project becomes a target.
#
# A folder's headers are included as "<folder>/<name>.hpp". The include path
# that makes them reachable is not the source root (which would make every
# folder's headers reachable from everywhere) but a folder of the build tree
# holding one link, <folder>, to the folder itself: a target reaches the
# headers of the folders whose targets it links, and no others.
#   structural_folder_headers(<target> PUBLIC|PRIVATE|INTERFACE [<folder>])
# <folder> is the current source folder unless given.
function(structural_folder_headers target scope)
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 2)
    set(folder ${ARGV2})
  endif()
  get_filename_component(name ${folder} NAME)
  set(root ${PROJECT_BINARY_DIR}/folder_headers/${name})
  # Made again at every configure, so that it follows a source tree moved
  # under an existing build tree.
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
endfunction()

# The code of the models and of the library's entry points. Compiled into the
# library's archive (library/), which is installed as ordinary object code: not
# link-time optimised, so that a consumer links it with any compiler and every
# program that links it runs the same machine code (code generated again at
# each link may order the operands of an operation otherwise, and so pass on
# the other operand's NaN). Position-independent, so that the Python module and
# shared libraries of a consumer can link it too.
#
# The models never read errno, and every square root they take is of a
# non-negative number or a NaN, which set no errno anyway: without the errno
# check a square root is the processor's one instruction, with the same
# result. No other value changes (-fno-math-errno permits nothing that rounds
# otherwise; the calls of pow and atan stay as they are).
function(structural_model_code target)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    INTERPROCEDURAL_OPTIMIZATION OFF
    INTERPROCEDURAL_OPTIMIZATION_RELEASE OFF)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -fno-math-errno)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endfunction()
