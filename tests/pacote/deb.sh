#!/usr/bin/env bash
# `cpack -G DEB` of a Linux build: the package's fields and files, and a real
# install, configure and removal with dpkg, into a root directory of its own
# (with its own package database) rather than this machine's /usr: a machine
# here is kept for later sessions and shared by concurrent runs, which must
# not find a stray system copy of the library, satsim or satctl. The
# package's dependencies are checked against the versions this machine has,
# and hosts build against the installed files (tests/pacote/host.sh).
#
#   tests/pacote/deb.sh BUILD_DIR LIBDIR VERSAO CONFIG
#
# CONFIG is the build type in lower case, which names one CMake file.
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "uso: $0 BUILD_DIR LIBDIR VERSAO CONFIG" >&2
  exit 2
fi
build="$(cd "$1" && pwd)" libdir="$2" versao="$3" config="$4"
aqui="$(cd "$(dirname "$0")" && pwd)"
falha() {
  echo "deb.sh: FALHA: $*" >&2
  exit 1
}
trabalho="$(mktemp -d "${TMPDIR:-/tmp}/satqelmo-deb.XXXXXX")"
trap 'rm -rf "$trabalho"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$trabalho/cpack" \
  >"$trabalho/cpack.txt" 2>&1 || { cat "$trabalho/cpack.txt" >&2; falha "cpack -G DEB"; }
deb="$trabalho/cpack/satqelmo_${versao}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || falha "cpack nao fez $deb"

campo() { dpkg-deb --field "$deb" "$1"; }
[ "$(campo Package)" = satqelmo ] && [ "$(campo Version)" = "$versao" ] ||
  falha "pacote $(campo Package) $(campo Version)"
dependencias="$(campo Depends)"
for d in libc6 zlib1g; do
  grep -qE "(^|, )$d( |,|$)" <<<"$dependencias" || falha "Depends sem $d: $dependencias"
done
maior="${versao%%.*}"
[ "$(dpkg-deb --info "$deb" shlibs)" = "libsatqelmo $maior satqelmo (>= $versao)" ] ||
  falha "shlibs: $(dpkg-deb --info "$deb" shlibs)"

# Exactly these files, and nothing else.
lib="./usr/$libdir"
esperados="$(sort <<EOF2
./usr/bin/satctl
./usr/bin/satsim
./usr/include/satqelmo.h
$lib/cmake/satqelmo/satqelmoConfig.cmake
$lib/cmake/satqelmo/satqelmoConfigVersion.cmake
$lib/cmake/satqelmo/satqelmoTargets-$config.cmake
$lib/cmake/satqelmo/satqelmoTargets.cmake
$lib/libsatqelmo.so
$lib/libsatqelmo.so.$maior
$lib/libsatqelmo.so.$versao
$lib/pkgconfig/satqelmo.pc
EOF2
)"
contidos="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)"
[ "$esperados" = "$contidos" ] ||
  falha "arquivos do pacote:" "$(diff <(echo "$esperados") <(echo "$contidos") | grep '^[<>]' | tr '\n' ' ')"

# A private dpkg root whose database holds this machine's records of the
# packages ours depends on, so that dpkg checks the dependencies for real.
# The maintainer scripts run outside the root (it has no shell); ldconfig,
# which they call, is a stand-in that notes each call.
raiz="$trabalho/raiz"
mkdir -p "$raiz/var/lib/dpkg/info" "$raiz/var/lib/dpkg/updates" "$trabalho/bin"
touch "$raiz/var/lib/dpkg/available"
for d in $(sed 's/([^)]*)//g; s/[,|]/ /g' <<<"$dependencias"); do
  dpkg-query --status "$d:$(dpkg --print-architecture)" || falha "dependencia $d ausente nesta maquina"
  echo
done >"$raiz/var/lib/dpkg/status"
printf '#!/bin/sh\necho "ldconfig $*" >>"%s"\n' "$trabalho/ldconfig.txt" >"$trabalho/bin/ldconfig"
chmod +x "$trabalho/bin/ldconfig"
dpkg_raiz() {
  PATH="$trabalho/bin:$PATH" dpkg --root="$raiz" --log=/dev/null \
    --force-script-chrootless "$@"
}

dpkg_raiz --install "$deb" >"$trabalho/dpkg.txt" 2>&1 ||
  { cat "$trabalho/dpkg.txt" >&2; falha "dpkg --install"; }
[ "$(dpkg-query --admindir="$raiz/var/lib/dpkg" -W -f='${Status}' satqelmo)" = \
  "install ok installed" ] || falha "o pacote nao ficou instalado"
[ "$(wc -l <"$trabalho/ldconfig.txt")" -eq 1 ] || falha "ldconfig nao rodou na instalacao"

bash "$aqui/host.sh" "$raiz" /usr "$libdir" "$versao" "$trabalho"
resolvida="$(ldd "$raiz/usr/bin/satctl" |
  sed -n 's/^\s*libsatqelmo\.so[.0-9]* => \(\S*\) .*/\1/p')"
[ -n "$resolvida" ] && [ "$(realpath "$resolvida")" = "$raiz/usr/$libdir/libsatqelmo.so.$versao" ] ||
  falha "satctl do pacote usa '${resolvida:-nenhuma}'"

dpkg_raiz --remove satqelmo >>"$trabalho/dpkg.txt" 2>&1 ||
  { cat "$trabalho/dpkg.txt" >&2; falha "dpkg --remove"; }
restos="$(find "$raiz/usr" ! -type d 2>/dev/null || true)"
[ -z "$restos" ] || falha "a remocao deixou: $restos"
[ "$(wc -l <"$trabalho/ldconfig.txt")" -eq 2 ] || falha "ldconfig nao rodou na remocao"
echo "deb.sh: pacote $(basename "$deb") aprovado"
