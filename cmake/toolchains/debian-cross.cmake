# Shared part of the cross toolchains: Debian's cross compiler for the
# triple STRUCTURAL_CROSS_TRIPLE, its target libraries in /usr/<triple>, and
# the qemu user-mode emulator that runs the built test programs and the
# programs they start (there is no binfmt registration to rely on).
#
# Included by the per-architecture toolchain files, which set
# STRUCTURAL_CROSS_TRIPLE, CMAKE_SYSTEM_PROCESSOR, STRUCTURAL_DEBIAN_ARCH (the
# architecture's name in Debian's archive) and STRUCTURAL_QEMU.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${STRUCTURAL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${STRUCTURAL_CROSS_TRIPLE}-g++)

set(STRUCTURAL_CROSS_SYSROOT /usr/${STRUCTURAL_CROSS_TRIPLE})
# Behind any roots given on the command line, such as the prefix of an
# installed package that a consumer is built against.
list(APPEND CMAKE_FIND_ROOT_PATH ${STRUCTURAL_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L: the dynamically linked test programs find their loader and shared
# libraries under a root of the build tree whose lib folders (lib, and lib64
# where the loader is there) are the cross sysroot's and whose
# etc/ld.so.cache is empty. The emulator reads a file of the root
# where there is one and the machine's own where there is not: without a
# cache of its own the target's loader would read the machine's, which on an
# x86-64 machine lists its 32-bit multilib C library (/lib32/libc.so.6, a
# build the cross loader does not belong to), and an i386 program started on
# that pair hangs in its first pthread_create or fork.
find_program(STRUCTURAL_QEMU_PATH ${STRUCTURAL_QEMU} REQUIRED)
set(STRUCTURAL_EMULATOR_ROOT ${CMAKE_BINARY_DIR}/emulator-root)
file(MAKE_DIRECTORY ${STRUCTURAL_EMULATOR_ROOT}/etc)
file(TOUCH ${STRUCTURAL_EMULATOR_ROOT}/etc/ld.so.cache)
file(GLOB libraries LIST_DIRECTORIES true RELATIVE ${STRUCTURAL_CROSS_SYSROOT} ${STRUCTURAL_CROSS_SYSROOT}/lib*)
foreach(folder IN LISTS libraries)
  if(NOT EXISTS ${STRUCTURAL_EMULATOR_ROOT}/${folder})
    file(CREATE_LINK ${STRUCTURAL_CROSS_SYSROOT}/${folder} ${STRUCTURAL_EMULATOR_ROOT}/${folder} SYMBOLIC)
  endif()
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR ${STRUCTURAL_QEMU_PATH} -L ${STRUCTURAL_EMULATOR_ROOT})

# Python for the target, where .ci/target-python has unpacked one (the C
# interface's tests load the library into it through ctypes): the command
# that runs it under the emulator, in STRUCTURAL_TARGET_PYTHON (empty where
# there is none).
if(DEFINED ENV{STRUCTURAL_CI_CACHE})
  set(STRUCTURAL_TARGET_PYTHON_ROOT $ENV{STRUCTURAL_CI_CACHE}/python-${STRUCTURAL_DEBIAN_ARCH})
else()
  set(STRUCTURAL_TARGET_PYTHON_ROOT /var/cache/structural-ci/python-${STRUCTURAL_DEBIAN_ARCH})
endif()
set(STRUCTURAL_TARGET_PYTHON "")
if(EXISTS ${STRUCTURAL_TARGET_PYTHON_ROOT}/packages)
  set(STRUCTURAL_TARGET_PYTHON ${STRUCTURAL_QEMU_PATH} -L ${STRUCTURAL_TARGET_PYTHON_ROOT}
                               ${STRUCTURAL_TARGET_PYTHON_ROOT}/usr/bin/python3)
endif()
