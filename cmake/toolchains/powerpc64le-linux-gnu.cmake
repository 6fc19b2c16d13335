# Cross build for 64-bit little-endian POWER Linux with Debian's g++-powerpc64le-linux-gnu, run under qemu-ppc64le-static.
set(STRUCTURAL_CROSS_TRIPLE powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(STRUCTURAL_DEBIAN_ARCH ppc64el)
set(STRUCTURAL_QEMU qemu-ppc64le-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
