# Cross-builds datesrt.exe for 64-bit Windows with Debian's MinGW-w64 toolchain
# (g++-mingw-w64-x86-64):
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DDATESRT_BUILD_TESTS=OFF
#
# The program is linked statically, so the one .exe runs without libstdc++, libgcc or
# winpthread DLLs beside it; it needs only what every Windows has (KERNEL32, msvcrt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DATESRT_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Target triplet of the MinGW-w64 tools")

# Debian installs the compilers as "-win32" (Win32 threads) and "-posix" (winpthreads)
# variants behind the alternatives link; the program uses no threads, so either serves.
find_program(CMAKE_CXX_COMPILER NAMES ${DATESRT_MINGW_PREFIX}-g++ ${DATESRT_MINGW_PREFIX}-g++-win32
             ${DATESRT_MINGW_PREFIX}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${DATESRT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DATESRT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
