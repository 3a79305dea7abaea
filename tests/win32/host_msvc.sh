#!/usr/bin/env bash
# Builds tests/win32/host_msvc.c as an MSVC project would, from a ready folder
# alone: clang-cl compiles it against the folder's satqelmo.h, lld-link links
# it against the folder's satqelmo.lib (and MinGW's libkernel32.a for the few
# system calls), with no C runtime.
#
#   tests/win32/host_msvc.sh READY_FOLDER i686|x86_64 OUTPUT.exe [SOURCE.c]
#
# SOURCE.c is tests/win32/host_msvc.c unless given.
set -euo pipefail
if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  echo "uso: $0 PASTA i686|x86_64 SAIDA.exe [FONTE.c]" >&2
  exit 2
fi
pasta="$1" arquitetura="$2" saida="$3"
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
fonte="${4:-$raiz/tests/win32/host_msvc.c}"
case "$arquitetura" in
  i686) alvo=i686-pc-windows-msvc maquina=x86 extra=(/safeseh:no) ;;
  x86_64) alvo=x86_64-pc-windows-msvc maquina=x64 extra=() ;;
  *) echo "host_msvc.sh: arquitetura desconhecida: $arquitetura" >&2; exit 2 ;;
esac
clang_cl="$(command -v clang-cl-14 || command -v clang-cl)"
lld_link="$(command -v lld-link-14 || command -v lld-link)"
objeto="$(mktemp "${TMPDIR:-/tmp}/host_msvc.XXXXXX.obj")"
trap 'rm -f "$objeto"' EXIT
# /GS-: no stack cookies, which would need the C runtime.
"$clang_cl" --target="$alvo" /nologo /GS- /W4 /WX /clang:-ffreestanding /c \
  /I"$pasta" /Fo"$objeto" -- "$fonte"
"$lld_link" /nologo /nodefaultlib /entry:inicio /subsystem:console \
  /machine:$maquina "${extra[@]}" "$objeto" "$pasta/satqelmo.lib" \
  "/usr/$arquitetura-w64-mingw32/lib/libkernel32.a" /out:"$saida"
