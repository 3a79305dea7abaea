#!/usr/bin/env bash
# The ready folder of a Windows build: exactly the DLL (the one built), its
# import library, the .def file, satqelmo.h and the README; the .def lists the
# header's exports (with their "@n" argument bytes on x86, plain on x64); and
# a C host links from the folder alone, importing each export from
# satqelmo.dll under its plain name.
#
#   tests/pacote/pasta_windows.sh BUILD_WIN_DIR ARCH
#
# ARCH is i686 or x86_64, as for tests/win32/run.
set -euo pipefail
export LC_ALL=C
if [ $# -ne 2 ]; then
  echo "uso: $0 BUILD_WIN_DIR i686|x86_64" >&2
  exit 2
fi
build="$(cd "$1" && pwd)" arquitetura="$2"
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
case "$arquitetura" in
  i686) bits=32 decoracao='@[0-9]+' ;;
  x86_64) bits=64 decoracao='' ;;
  *) echo "pasta_windows.sh: arquitetura desconhecida: $arquitetura" >&2; exit 2 ;;
esac
falha() {
  echo "pasta_windows.sh: FALHA ($arquitetura): $*" >&2
  exit 1
}
trabalho="$(mktemp -d "${TMPDIR:-/tmp}/satqelmo-pasta.XXXXXX")"
trap 'rm -rf "$trabalho"' EXIT

versao="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
pasta="$build/satqelmo-$versao-win$bits"
[ -d "$pasta" ] || falha "falta a pasta $pasta"
[ "$(cd "$pasta" && ls -A | tr '\n' ' ')" = \
  "README.txt libsatqelmo.dll.a satqelmo.def satqelmo.dll satqelmo.h " ] ||
  falha "a pasta tem: $(cd "$pasta" && ls -A | tr '\n' ' ')"
cmp -s "$pasta/satqelmo.dll" "$build/src/satqelmo.dll" || falha "a DLL nao e a da build"
cmp -s "$pasta/satqelmo.h" "$raiz/include/satqelmo.h" || falha "satqelmo.h difere"
grep -q "^satqelmo $versao for $bits-bit Windows" "$pasta/README.txt" ||
  falha "o README nao e o de $bits bits"

esperados="$(perl -0777 -ne 'print "$1\n" while /SATQELMO_API\s+(\w+)\s*\(/g' \
  "$raiz/include/satqelmo.h" | sort)"
listados="$(sed -n '/^EXPORTS/,$p' "$pasta/satqelmo.def" | sed -nE 's/^\s+(\w+)(@[0-9]+)?$/\1\2/p')"
[ "$(grep -cvE "^\w+$decoracao$" <<<"$listados")" -eq 0 ] ||
  falha "satqelmo.def com nomes fora da forma de $bits bits: $listados"
[ "$(sed -E 's/@[0-9]+$//' <<<"$listados" | sort)" = "$esperados" ] ||
  falha "satqelmo.def nao lista as exportacoes de satqelmo.h"

# A host that includes the header and links the import library, with
# nothing but the folder.
compilador="$(command -v "$arquitetura-w64-mingw32-gcc-posix" ||
  command -v "$arquitetura-w64-mingw32-gcc")" || falha "sem compilador $arquitetura"
"$compilador" -Wall -Wextra -Werror "$raiz/tests/win32/host_cabecalho.c" \
  -I"$pasta" -L"$pasta" -lsatqelmo -o "$trabalho/host.exe" ||
  falha "o host nao liga com a pasta"
importadas="$("$arquitetura-w64-mingw32-objdump" -p "$trabalho/host.exe" |
  sed -n '/DLL Name: satqelmo.dll/,/^$/p' | awk 'NF == 3 && $1 ~ /^[0-9a-f]+$/ {print $3}' | sort)"
[ "$importadas" = "$(printf '%s\n' AbreSerialSAT CloseSerial CodigoErro ConsultarSAT)" ] ||
  falha "o host importa de satqelmo.dll: $(tr '\n' ' ' <<<"$importadas")"
echo "pasta_windows.sh: pasta $(basename "$pasta") aprovada"
