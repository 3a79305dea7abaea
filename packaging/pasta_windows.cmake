# The ready folder of a Windows build, what a Windows developer takes away:
# satqelmo-<version>-win32 (or -win64) in the build directory, holding the DLL,
# its MinGW import library, satqelmo.lib for MSVC's linker, the .def file of
# its exports, satqelmo.h, satctl.exe, satrede.exe (when the build machine
# has its headers), the C# and Delphi bindings with their
# samples, a sample sale and cancellation, the simulator DLL in simulador/
# (when the build has it), a README, the reference pages of docs/, the
# licence, the changelog and the third-party notices; every text file with
# CR LF line ends. The DLLs and the programs are stripped: their DWARF debug
# information goes into satqelmo-<version>-win32-debug, one file per binary,
# which each binary names
# (.gnu_debuglink, with its CRC). Both folders are zipped beside them, each
# zip with a file of its SHA-256 sum that checks with that zip alone.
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

set(SATQELMO_PASTA_NOME satqelmo-${PROJECT_VERSION}-${SATQELMO_WINDOWS})
set(SATQELMO_PASTA ${CMAKE_BINARY_DIR}/${SATQELMO_PASTA_NOME})
set(SATQELMO_DEPURACAO_NOME ${SATQELMO_PASTA_NOME}-debug)
set(SATQELMO_DEPURACAO ${CMAKE_BINARY_DIR}/${SATQELMO_DEPURACAO_NOME})
set(SATQELMO_ZIP ${CMAKE_BINARY_DIR}/${SATQELMO_PASTA_NOME}.zip)
set(SATQELMO_ZIP_DEPURACAO ${CMAKE_BINARY_DIR}/${SATQELMO_DEPURACAO_NOME}.zip)
set(SATQELMO_SOMAS ${CMAKE_BINARY_DIR}/${SATQELMO_PASTA_NOME}.sha256)
set(SATQELMO_SOMAS_DEPURACAO
  ${CMAKE_BINARY_DIR}/${SATQELMO_DEPURACAO_NOME}.sha256)
configure_file(README-windows.txt.in ${CMAKE_CURRENT_BINARY_DIR}/README.txt
  @ONLY)

# The simulator's DLL, under the production file name in simulador/, with a
# satctl.exe beside it that loads it: from the target satqelmo_sim when the
# build defines it (before packaging/), or from the file that
# SATQELMO_SIM_DLL names.
set(SATQELMO_SIM_DLL "" CACHE FILEPATH
  "Simulator DLL for the ready folder's simulador/ (default: satqelmo_sim)")
set(SATQELMO_SIM_ORIGEM ${SATQELMO_SIM_DLL})
set(SATQELMO_SIM_ALVO)
if(NOT SATQELMO_SIM_ORIGEM AND TARGET satqelmo_sim)
  set(SATQELMO_SIM_ORIGEM $<TARGET_FILE:satqelmo_sim>)
  set(SATQELMO_SIM_ALVO satqelmo_sim)
endif()

if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "objcopy not found: the ready folder's binaries are "
    "stripped with it")
endif()

set(SATQELMO_LIB_MSVC ${CMAKE_CURRENT_BINARY_DIR}/satqelmo.lib)
set(SATQELMO_PASTA_DEPENDE satqelmo satctl ${SATQELMO_SIM_ALVO})
set(SATQELMO_PASTA_PASSOS)
set(SATQELMO_PASTA_DIRETORIOS ${SATQELMO_PASTA}/bindings/exemplo
  ${SATQELMO_PASTA}/docs ${SATQELMO_PASTA}/exemplos ${SATQELMO_DEPURACAO})

# copia ORIGEM DESTINO: a file as it is.
macro(copia origem destino)
  list(APPEND SATQELMO_PASTA_PASSOS COMMAND ${CMAKE_COMMAND} -E copy
    ${origem} ${SATQELMO_PASTA}/${destino})
  list(APPEND SATQELMO_PASTA_DEPENDE ${origem})
endmacro()
# texto ORIGEM DESTINO: a text file with CR LF line ends.
macro(texto origem destino)
  list(APPEND SATQELMO_PASTA_PASSOS COMMAND ${CMAKE_COMMAND}
    -DENTRADA=${origem} -DSAIDA=${SATQELMO_PASTA}/${destino}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/crlf.cmake)
  list(APPEND SATQELMO_PASTA_DEPENDE ${origem})
endmacro()
# binario ORIGEM DESTINO: the debug information into DESTINO.debug in the
# debug folder, the binary stripped and linked to that file.
macro(binario origem destino)
  list(APPEND SATQELMO_PASTA_PASSOS
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${origem}
      ${SATQELMO_DEPURACAO}/${destino}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all
      --add-gnu-debuglink=${SATQELMO_DEPURACAO}/${destino}.debug
      ${origem} ${SATQELMO_PASTA}/${destino})
endmacro()

binario($<TARGET_FILE:satqelmo> satqelmo.dll)
binario($<TARGET_FILE:satctl> satctl.exe)
if(TARGET satrede)
  binario($<TARGET_FILE:satrede> satrede.exe)
  list(APPEND SATQELMO_PASTA_DEPENDE satrede)
endif()
copia($<TARGET_LINKER_FILE:satqelmo> libsatqelmo.dll.a)
texto(${SATQELMO_DEF} satqelmo.def)
texto(${PROJECT_SOURCE_DIR}/include/satqelmo.h satqelmo.h)
texto(${CMAKE_CURRENT_BINARY_DIR}/README.txt README.txt)
texto(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
texto(${PROJECT_SOURCE_DIR}/CHANGELOG.md CHANGELOG.md)
texto(${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt THIRD-PARTY-NOTICES.txt)
texto(${PROJECT_SOURCE_DIR}/bindings/csharp/Satqelmo.cs bindings/Satqelmo.cs)
texto(${PROJECT_SOURCE_DIR}/bindings/delphi/satqelmo.pas bindings/satqelmo.pas)
texto(${PROJECT_SOURCE_DIR}/bindings/csharp/exemplo/Venda.cs
  bindings/exemplo/Venda.cs)
texto(${PROJECT_SOURCE_DIR}/bindings/delphi/exemplo/venda.dpr
  bindings/exemplo/venda.dpr)
texto(${PROJECT_SOURCE_DIR}/examples/venda.xml exemplos/venda.xml)
texto(${PROJECT_SOURCE_DIR}/examples/cancelamento.xml
  exemplos/cancelamento.xml)
texto(${PROJECT_SOURCE_DIR}/examples/host.c exemplos/host.c)
# The reference pages that README.txt points to, as the repository has them.
file(GLOB SATQELMO_PAGINAS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
foreach(pagina IN LISTS SATQELMO_PAGINAS)
  get_filename_component(nome_pagina ${pagina} NAME)
  texto(${pagina} docs/${nome_pagina})
endforeach()
if(SATQELMO_SIM_ORIGEM)
  configure_file(README-simulador.txt.in
    ${CMAKE_CURRENT_BINARY_DIR}/README-simulador.txt @ONLY)
  list(APPEND SATQELMO_PASTA_DIRETORIOS ${SATQELMO_PASTA}/simulador
    ${SATQELMO_DEPURACAO}/simulador)
  binario(${SATQELMO_SIM_ORIGEM} simulador/satqelmo.dll)
  # The same satctl.exe: beside this DLL, it loads this one.
  list(APPEND SATQELMO_PASTA_PASSOS COMMAND ${CMAKE_COMMAND} -E copy
    ${SATQELMO_PASTA}/satctl.exe ${SATQELMO_PASTA}/simulador/satctl.exe)
  texto(${CMAKE_CURRENT_BINARY_DIR}/README-simulador.txt simulador/README.txt)
endif()
if(SATQELMO_LLVM_DLLTOOL)
  copia(${SATQELMO_LIB_MSVC} satqelmo.lib)
  add_custom_command(OUTPUT ${SATQELMO_LIB_MSVC}
    COMMAND ${SATQELMO_LLVM_DLLTOOL} -m ${SATQELMO_WINDOWS_MAQUINA}
      ${SATQELMO_WINDOWS_DECORACAO} -d ${SATQELMO_DEF} -l ${SATQELMO_LIB_MSVC}
    DEPENDS ${SATQELMO_DEF}
    COMMENT "MSVC import library satqelmo.lib"
    VERBATIM)
endif()

# The folders are made anew each time, so that they hold exactly what is
# listed above; the zips hold the folders (their names as the top folder).
add_custom_command(OUTPUT ${SATQELMO_ZIP} ${SATQELMO_ZIP_DEPURACAO}
    ${SATQELMO_SOMAS} ${SATQELMO_SOMAS_DEPURACAO}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${SATQELMO_PASTA} ${SATQELMO_DEPURACAO}
    ${SATQELMO_ZIP} ${SATQELMO_ZIP_DEPURACAO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SATQELMO_PASTA_DIRETORIOS}
  ${SATQELMO_PASTA_PASSOS}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${SATQELMO_ZIP} --format=zip
    ${SATQELMO_PASTA_NOME}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${SATQELMO_ZIP_DEPURACAO} --format=zip
    ${SATQELMO_DEPURACAO_NOME}
  COMMAND ${CMAKE_COMMAND} -DSAIDA=${SATQELMO_SOMAS}
    -DARQUIVOS=${SATQELMO_ZIP} -P ${CMAKE_CURRENT_SOURCE_DIR}/somas.cmake
  COMMAND ${CMAKE_COMMAND} -DSAIDA=${SATQELMO_SOMAS_DEPURACAO}
    -DARQUIVOS=${SATQELMO_ZIP_DEPURACAO}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/somas.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS ${SATQELMO_PASTA_DEPENDE} crlf.cmake somas.cmake
  COMMENT "Ready folder ${SATQELMO_PASTA_NOME} and its zip"
  VERBATIM)
add_custom_target(pasta_windows ALL DEPENDS ${SATQELMO_ZIP}
  ${SATQELMO_ZIP_DEPURACAO} ${SATQELMO_SOMAS} ${SATQELMO_SOMAS_DEPURACAO})
