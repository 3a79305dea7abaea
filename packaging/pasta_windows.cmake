# The ready folder of a Windows build, what a Windows developer takes away:
# satqelmo-<version>-win32 (or -win64) in the build directory, holding the DLL,
# its import library, the .def file of its exports, satqelmo.h and a README.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(SATQELMO_WINDOWS win64)
  set(SATQELMO_WINDOWS_BITS 64)
  set(SATQELMO_WINDOWS_HOSTS "64-bit (x64) processes: .NET programs built
for x64, or for AnyCPU without \"Prefer 32-bit\", on 64-bit Windows")
  set(SATQELMO_WINDOWS_CONVENCAO "the one convention of x64 (the __stdcall
of satqelmo.h is accepted and ignored); every export is under its plain name,
and satqelmo.def lists the plain names")
  set(SATQELMO_WINDOWS_MINGW x86_64-w64-mingw32-gcc)
else()
  set(SATQELMO_WINDOWS win32)
  set(SATQELMO_WINDOWS_BITS 32)
  set(SATQELMO_WINDOWS_HOSTS "32-bit (x86) processes: .NET programs built
for x86, or for AnyCPU with \"Prefer 32-bit\"")
  set(SATQELMO_WINDOWS_CONVENCAO "every export is __stdcall (the callee takes
its arguments off the stack) and is exported under its plain name, without
the \"@n\" decoration; satqelmo.def lists each name with its argument bytes")
  set(SATQELMO_WINDOWS_MINGW i686-w64-mingw32-gcc)
endif()

set(SATQELMO_PASTA
  ${CMAKE_BINARY_DIR}/satqelmo-${PROJECT_VERSION}-${SATQELMO_WINDOWS})
configure_file(README-windows.txt.in ${CMAKE_CURRENT_BINARY_DIR}/README.txt
  @ONLY)

set(SATQELMO_PASTA_ORIGENS $<TARGET_FILE:satqelmo>
  $<TARGET_LINKER_FILE:satqelmo> ${SATQELMO_DEF}
  ${PROJECT_SOURCE_DIR}/include/satqelmo.h
  ${CMAKE_CURRENT_BINARY_DIR}/README.txt)
set(SATQELMO_PASTA_ARQUIVOS ${SATQELMO_PASTA}/satqelmo.dll
  ${SATQELMO_PASTA}/libsatqelmo.dll.a ${SATQELMO_PASTA}/satqelmo.def
  ${SATQELMO_PASTA}/satqelmo.h ${SATQELMO_PASTA}/README.txt)
add_custom_command(OUTPUT ${SATQELMO_PASTA_ARQUIVOS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SATQELMO_PASTA}
  COMMAND ${CMAKE_COMMAND} -E copy ${SATQELMO_PASTA_ORIGENS} ${SATQELMO_PASTA}
  DEPENDS satqelmo ${SATQELMO_PASTA_ORIGENS}
  COMMENT "Ready folder ${SATQELMO_PASTA}"
  VERBATIM)
add_custom_target(pasta_windows ALL DEPENDS ${SATQELMO_PASTA_ARQUIVOS})
