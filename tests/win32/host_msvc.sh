#!/usr/bin/env bash
# Builds tests/win32/host_msvc.c as an MSVC project would, from a ready folder
# alone: clang-cl compiles it against the folder's satqelmo.h, lld-link links
# it against the folder's satqelmo.lib (and MinGW's libkernel32.a for the few
# system calls), with no C runtime.
#
#   tests/win32/host_msvc.sh READY_FOLDER i686|x86_64 OUTPUT.exe
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "uso: $0 PASTA i686|x86_64 SAIDA.exe" >&2
  exit 2
fi
pasta="$1" arquitetura="$2" saida="$3"
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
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
  /I"$pasta" /Fo"$objeto" -- "$raiz/tests/win32/host_msvc.c"
"$lld_link" /nologo /nodefaultlib /entry:inicio /subsystem:console \
  /machine:$maquina "${extra[@]}" "$objeto" "$pasta/satqelmo.lib" \
  "/usr/$arquitetura-w64-mingw32/lib/libkernel32.a" /out:"$saida"
