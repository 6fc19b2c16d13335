# Cross build for 64-bit RISC-V Linux with Debian's g++-riscv64-linux-gnu, run under qemu-riscv64-static.
set(STRUCTURAL_CROSS_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(STRUCTURAL_DEBIAN_ARCH riscv64)
set(STRUCTURAL_QEMU qemu-riscv64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
