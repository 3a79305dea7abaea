# Cross-compiles the 64-bit Windows DLL, for 64-bit hosts (x64 processes and
# .NET AnyCPU programs cannot load a 32-bit DLL), with Debian's MinGW-w64
# toolchain (g++-mingw-w64-x86-64) and its zlib (libz-mingw-w64-dev).
#
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SATQELMO_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-comum.cmake)
