# What both Windows builds share: the posix-thread MinGW-w64 compilers of KELVO_MINGW_TRIPLE (posix
# threads give std::thread and std::mutex). The thin toolchain files that the presets name set the
# triple and the processor, then include this file.
if(NOT KELVO_MINGW_TRIPLE)
  message(FATAL_ERROR "Use cmake/toolchain-mingw-i686.cmake or cmake/toolchain-mingw-x86_64.cmake")
endif()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${KELVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVO_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KELVO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The test binaries run under wine64 through build/<preset>/wine-run.sh, which the top-level
# CMakeLists.txt generates from cmake/wine-run.sh.in and sets as the emulator.
