# Cross-compiles for 32-bit Windows with Debian's mingw-w64 (the posix-threads
# compilers, whose C++ runtime has std::thread and friends).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZEB_MINGW_TRIPLE i686-w64-mingw32)

set(CMAKE_C_COMPILER ${ZEB_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEB_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEB_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZEB_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
