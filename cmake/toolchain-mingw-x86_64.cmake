# 64-bit Windows build of the same sources; it stands in for the 32-bit test build only where a
# machine cannot start 32-bit programs.
set(KELVO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
