# Shared part of the cross toolchains: Debian's cross compiler for the
# triple STRUCTURAL_CROSS_TRIPLE, its target libraries in /usr/<triple>, and
# the qemu user-mode emulator that runs the built test programs and the
# programs they start (there is no binfmt registration to rely on).
#
# Included by the per-architecture toolchain files, which set
# STRUCTURAL_CROSS_TRIPLE, CMAKE_SYSTEM_PROCESSOR and STRUCTURAL_QEMU.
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
# libraries under the cross sysroot.
find_program(STRUCTURAL_QEMU_PATH ${STRUCTURAL_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${STRUCTURAL_QEMU_PATH} -L ${STRUCTURAL_CROSS_SYSROOT})
