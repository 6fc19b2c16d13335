# Cross build for s390x Linux with Debian's g++-s390x-linux-gnu, run under qemu-s390x-static.
set(STRUCTURAL_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(STRUCTURAL_DEBIAN_ARCH s390x)
set(STRUCTURAL_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
