#!/usr/bin/env bash
# Builds host/host.c against an installed satqelmo in the two ways a host's
# build finds it, pkg-config and find_package, runs each program, and checks
# that each took the installed library and no other.
#
#   tests/pacote/host.sh RAIZ PREFIXO LIBDIR VERSAO TRABALHO
#
# The installation's files lie under the root directory RAIZ ("/" for a plain
# install, a package's unpacked root otherwise) with the prefix PREFIXO, the
# library in PREFIXO/LIBDIR; VERSAO is the version it must report. TRABALHO
# receives the builds.
set -euo pipefail
if [ $# -ne 5 ]; then
  echo "uso: $0 RAIZ PREFIXO LIBDIR VERSAO TRABALHO" >&2
  exit 2
fi
raiz="${1%/}" prefixo="$2" libdir="$3" versao="$4" trabalho="$5"
aqui="$(cd "$(dirname "$0")" && pwd)"
biblioteca="$raiz$prefixo/$libdir"
falha() {
  echo "host.sh: FALHA: $*" >&2
  exit 1
}

# roda PROGRAMA: runs the host, whose libsatqelmo must resolve into the
# installation.
roda() {
  local resolvida
  resolvida="$(ldd "$1" | sed -n 's/^\s*libsatqelmo\.so[.0-9]* => \(\S*\) .*/\1/p')"
  [ -n "$resolvida" ] && [ "$(realpath "$resolvida")" = \
    "$(realpath "$biblioteca"/libsatqelmo.so)" ] ||
    falha "$1 usa '${resolvida:-nenhuma}' em vez de $biblioteca"
  "$1" || falha "$1 terminou com erro"
}

# pkg-config sees this installation only; under a root directory, the paths
# it gives are taken into it, system directories included.
(
  export PKG_CONFIG_LIBDIR="$biblioteca/pkgconfig"
  unset PKG_CONFIG_PATH
  if [ -n "$raiz" ]; then
    export PKG_CONFIG_SYSROOT_DIR="$raiz"
    export PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 PKG_CONFIG_ALLOW_SYSTEM_LIBS=1
  fi
  [ "$(pkg-config --modversion satqelmo)" = "$versao" ] ||
    falha "pkg-config da a versao '$(pkg-config --modversion satqelmo)'"
  # shellcheck disable=SC2046 # the flags are words
  "${CC:-cc}" -Wall -Wextra -Werror "$aqui/host/host.c" \
    $(pkg-config --cflags --libs satqelmo) -o "$trabalho/host-pkgconfig" ||
    falha "o host nao compila com pkg-config --cflags --libs satqelmo"
  LD_LIBRARY_PATH="$biblioteca" roda "$trabalho/host-pkgconfig"
)

# find_package, asking for this version.
cmake -S "$aqui/host" -B "$trabalho/host-cmake" \
  -DCMAKE_PREFIX_PATH="$raiz$prefixo" -DSATQELMO_VERSAO="$versao" \
  >"$trabalho/host-cmake.txt" 2>&1 ||
  { cat "$trabalho/host-cmake.txt" >&2; falha "find_package(satqelmo $versao)"; }
achado="$(sed -n 's/^satqelmo_DIR:PATH=//p' "$trabalho/host-cmake/CMakeCache.txt")"
[ "$(realpath "$achado")" = "$(realpath "$biblioteca/cmake/satqelmo")" ] ||
  falha "find_package achou $achado"
cmake --build "$trabalho/host-cmake" >>"$trabalho/host-cmake.txt" 2>&1 ||
  { cat "$trabalho/host-cmake.txt" >&2; falha "o host nao compila com find_package"; }
roda "$trabalho/host-cmake/host"
echo "host.sh: o host compila e roda com pkg-config e com find_package"
