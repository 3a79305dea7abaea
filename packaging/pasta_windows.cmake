# The ready folder of a Windows build, what a Windows developer takes away:
# satqelmo-<version>-win32 (or -win64) in the build directory, holding the DLL,
# its MinGW import library, satqelmo.lib for MSVC's linker, the .def file of
# its exports, satqelmo.h, satctl.exe, a README, the licence, the changelog
# and the third-party notices.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(SATQELMO_WINDOWS win64)
  set(SATQELMO_WINDOWS_BITS 64)
  set(SATQELMO_WINDOWS_HOSTS "64-bit (x64) processes: .NET programs built
for x64, or for AnyCPU without \"Prefer 32-bit\", on 64-bit Windows")
  set(SATQELMO_WINDOWS_CONVENCAO "the one convention of x64 (the __stdcall
of satqelmo.h is accepted and ignored); every export is under its plain name,
and satqelmo.def lists the plain names")
  set(SATQELMO_WINDOWS_MINGW x86_64-w64-mingw32-gcc)
  set(SATQELMO_WINDOWS_MAQUINA i386:x86-64)
  set(SATQELMO_WINDOWS_DECORACAO)
  set(SATQELMO_WINDOWS_LIB "x64 has no name decoration: satqelmo.lib names
each export as satqelmo.h declares it.")
else()
  set(SATQELMO_WINDOWS win32)
  set(SATQELMO_WINDOWS_BITS 32)
  set(SATQELMO_WINDOWS_HOSTS "32-bit (x86) processes: .NET programs built
for x86, or for AnyCPU with \"Prefer 32-bit\"")
  set(SATQELMO_WINDOWS_CONVENCAO "every export is __stdcall (the callee takes
its arguments off the stack) and is exported under its plain name, without
the \"@n\" decoration; satqelmo.def lists each name with its argument bytes")
  set(SATQELMO_WINDOWS_MINGW i686-w64-mingw32-gcc)
  set(SATQELMO_WINDOWS_MAQUINA i386)
  # The .def names carry their "@n": -k writes the decorated symbols an MSVC
  # compiler emits (_ConsultarSAT@4, __imp__ConsultarSAT@4), importing the
  # plain names.
  set(SATQELMO_WINDOWS_DECORACAO -k)
  set(SATQELMO_WINDOWS_LIB "satqelmo.lib carries the decorated names that
MSVC emits for the __stdcall declarations of satqelmo.h (_ConsultarSAT@4,
__imp__ConsultarSAT@4) and imports the DLL's plain names.")
endif()

# satqelmo.lib, the import library in the format MSVC's linker reads,
# written by LLVM's dlltool from the .def file.
find_program(SATQELMO_LLVM_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool)
if(NOT SATQELMO_LLVM_DLLTOOL)
  message(WARNING "llvm-dlltool not found (Debian's llvm-14): the ready folder "
    "goes without satqelmo.lib")
endif()

set(SATQELMO_PASTA
  ${CMAKE_BINARY_DIR}/satqelmo-${PROJECT_VERSION}-${SATQELMO_WINDOWS})
configure_file(README-windows.txt.in ${CMAKE_CURRENT_BINARY_DIR}/README.txt
  @ONLY)

set(SATQELMO_LIB_MSVC ${CMAKE_CURRENT_BINARY_DIR}/satqelmo.lib)
set(SATQELMO_PASTA_ORIGENS $<TARGET_FILE:satqelmo>
  $<TARGET_LINKER_FILE:satqelmo> ${SATQELMO_DEF}
  ${PROJECT_SOURCE_DIR}/include/satqelmo.h $<TARGET_FILE:satctl>
  ${CMAKE_CURRENT_BINARY_DIR}/README.txt
  ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt)
set(SATQELMO_PASTA_ARQUIVOS ${SATQELMO_PASTA}/satqelmo.dll
  ${SATQELMO_PASTA}/libsatqelmo.dll.a ${SATQELMO_PASTA}/satqelmo.def
  ${SATQELMO_PASTA}/satqelmo.h ${SATQELMO_PASTA}/satctl.exe
  ${SATQELMO_PASTA}/README.txt ${SATQELMO_PASTA}/CHANGELOG.md
  ${SATQELMO_PASTA}/THIRD-PARTY-NOTICES.txt ${SATQELMO_PASTA}/LICENSE.txt)
if(SATQELMO_LLVM_DLLTOOL)
  list(APPEND SATQELMO_PASTA_ORIGENS ${SATQELMO_LIB_MSVC})
  list(APPEND SATQELMO_PASTA_ARQUIVOS ${SATQELMO_PASTA}/satqelmo.lib)
  add_custom_command(OUTPUT ${SATQELMO_LIB_MSVC}
    COMMAND ${SATQELMO_LLVM_DLLTOOL} -m ${SATQELMO_WINDOWS_MAQUINA}
      ${SATQELMO_WINDOWS_DECORACAO} -d ${SATQELMO_DEF} -l ${SATQELMO_LIB_MSVC}
    DEPENDS ${SATQELMO_DEF}
    COMMENT "MSVC import library satqelmo.lib"
    VERBATIM)
endif()
add_custom_command(OUTPUT ${SATQELMO_PASTA_ARQUIVOS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SATQELMO_PASTA}
  COMMAND ${CMAKE_COMMAND} -E copy ${SATQELMO_PASTA_ORIGENS} ${SATQELMO_PASTA}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE
    ${SATQELMO_PASTA}/LICENSE.txt
  DEPENDS satqelmo satctl ${SATQELMO_PASTA_ORIGENS}
    ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Ready folder ${SATQELMO_PASTA}"
  VERBATIM)

# simulador/: the simulator library under the production file name, and a
# satctl.exe beside it that loads it. A host switches by copying that one
# file over its satqelmo.dll.
set(SATQELMO_PASTA_SIMULADOR ${SATQELMO_PASTA}/simulador)
set(SATQELMO_SIMULADOR_ARQUIVOS ${SATQELMO_PASTA_SIMULADOR}/satqelmo.dll
  ${SATQELMO_PASTA_SIMULADOR}/satctl.exe)
add_custom_command(OUTPUT ${SATQELMO_SIMULADOR_ARQUIVOS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SATQELMO_PASTA_SIMULADOR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:satqelmo_sim>
    $<TARGET_FILE:satctl> ${SATQELMO_PASTA_SIMULADOR}
  DEPENDS satqelmo_sim satctl
  COMMENT "Simulator folder ${SATQELMO_PASTA_SIMULADOR}"
  VERBATIM)
add_custom_target(pasta_windows ALL DEPENDS ${SATQELMO_PASTA_ARQUIVOS}
  ${SATQELMO_SIMULADOR_ARQUIVOS})
