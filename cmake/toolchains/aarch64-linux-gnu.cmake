# Cross build for aarch64 Linux with Debian's g++-aarch64-linux-gnu, run under qemu-aarch64-static.
set(STRUCTURAL_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(STRUCTURAL_DEBIAN_ARCH arm64)
set(STRUCTURAL_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
