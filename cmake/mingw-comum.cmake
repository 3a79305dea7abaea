# What both MinGW-w64 toolchain files share: the compilers of one Debian
# target triple (SATQELMO_MINGW_TRIPLE, set by the including file), its
# sysroot, and zlib linked in statically.
set(CMAKE_SYSTEM_NAME Windows)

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
