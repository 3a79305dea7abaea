# Cross-compiles the 32-bit Windows DLL with Debian's MinGW-w64 toolchain
# (g++-mingw-w64-i686) and its zlib (libz-mingw-w64-dev).
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(SATQELMO_MINGW_TRIPLE i686-w64-mingw32)

# The posix thread model gives the whole C++ standard library (std::thread,
# std::mutex); its winpthread is linked statically like the rest of the
# runtime, so the DLL still imports system DLLs only.
find_program(CMAKE_C_COMPILER NAMES ${SATQELMO_MINGW_TRIPLE}-gcc-posix
  ${SATQELMO_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${SATQELMO_MINGW_TRIPLE}-g++-posix
  ${SATQELMO_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${SATQELMO_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SATQELMO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib goes into the DLL: libz.a, not the import library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

# Where the test program finds the GoogleTest sources to build them with this
# same compiler.
set(SATQELMO_GOOGLETEST_FONTES /usr/src/googletest)
