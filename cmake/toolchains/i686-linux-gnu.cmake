# Cross build for i686 Linux with Debian's g++-i686-linux-gnu, run under
# qemu-i386-static. The project sets SSE2 maths itself (FloatEvaluation.cmake).
set(STRUCTURAL_CROSS_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(STRUCTURAL_DEBIAN_ARCH i386)
set(STRUCTURAL_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

