# 32-bit Windows build (the shipped architecture: the release exe and the test build).
set(KELVO_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
# The exe runs on 64-bit Windows, whose processors all have SSE2; the masking scan uses it.
set(CMAKE_C_FLAGS_INIT "-msse2")
set(CMAKE_CXX_FLAGS_INIT "-msse2")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
