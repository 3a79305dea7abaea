# Cross-compiles the 32-bit Windows DLL with Debian's MinGW-w64 toolchain
# (g++-mingw-w64-i686) and its zlib (libz-mingw-w64-dev).
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SATQELMO_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-comum.cmake)
