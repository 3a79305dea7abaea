#!/usr/bin/env bash
# `cmake --install` of a Linux build into a temporary prefix: the library
# under its SONAME, the header, pkg-config and CMake files that hosts build
# against (tests/pacote/host.sh), and satsim and satctl, which run from there.
#
#   tests/pacote/instalacao.sh BUILD_DIR LIBDIR VERSAO
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "uso: $0 BUILD_DIR LIBDIR VERSAO" >&2
  exit 2
fi
build="$1" libdir="$2" versao="$3"
aqui="$(cd "$(dirname "$0")" && pwd)"
falha() {
  echo "instalacao.sh: FALHA: $*" >&2
  exit 1
}
trabalho="$(mktemp -d "${TMPDIR:-/tmp}/satqelmo-instalacao.XXXXXX")"
trap 'rm -rf "$trabalho"' EXIT
prefixo="$trabalho/prefixo"

cmake --install "$build" --prefix "$prefixo" >"$trabalho/instalacao.txt" ||
  falha "cmake --install"

# The library: the real file named for the version, the SONAME link, the
# link that linkers take.
maior="${versao%%.*}"
lib="$prefixo/$libdir"
[ -f "$lib/libsatqelmo.so.$versao" ] && [ ! -L "$lib/libsatqelmo.so.$versao" ] ||
  falha "falta $lib/libsatqelmo.so.$versao"
[ "$(readlink "$lib/libsatqelmo.so.$maior")" = "libsatqelmo.so.$versao" ] ||
  falha "libsatqelmo.so.$maior nao aponta para libsatqelmo.so.$versao"
[ "$(readlink "$lib/libsatqelmo.so")" = "libsatqelmo.so.$maior" ] ||
  falha "libsatqelmo.so nao aponta para libsatqelmo.so.$maior"
readelf -d "$lib/libsatqelmo.so.$versao" |
  grep -qF "Library soname: [libsatqelmo.so.$maior]" || falha "SONAME errado"
cmp -s "$aqui/../../include/satqelmo.h" "$prefixo/include/satqelmo.h" ||
  falha "satqelmo.h instalado difere do include/satqelmo.h"
# The pkg-config file names the prefix given at install time.
grep -qx "prefix=$prefixo" "$lib/pkgconfig/satqelmo.pc" ||
  falha "satqelmo.pc nao nomeia o prefixo $prefixo"

bash "$aqui/host.sh" / "$prefixo" "$libdir" "$versao" "$trabalho"

# satctl finds the library beside it; satsim stands on its own.
resolvida="$(ldd "$prefixo/bin/satctl" |
  sed -n 's/^\s*libsatqelmo\.so[.0-9]* => \(\S*\) .*/\1/p')"
[ -n "$resolvida" ] && [ "$(realpath "$resolvida")" = "$lib/libsatqelmo.so.$versao" ] ||
  falha "satctl instalado usa '${resolvida:-nenhuma}'"
"$prefixo/bin/satsim" --help >/dev/null || falha "satsim --help"
echo "instalacao.sh: instalacao aprovada"
