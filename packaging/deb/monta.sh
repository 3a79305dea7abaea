#!/usr/bin/env bash
# The three Debian packages of a Linux build, built with dpkg-deb from the
# build's own `cmake --install` into a staging tree, split as Debian splits
# a library:
#   libsatqelmo0      the shared library under its SONAME, with its shlibs
#                     file and an ldconfig trigger (no maintainer scripts)
#   libsatqelmo-dev   satqelmo.h, the libsatqelmo.so link, the pkg-config and
#                     CMake files; depends on this very libsatqelmo0
#   satqelmo-tools    satsim, satctl and satrede with their manual pages,
#                     satrede's systemd unit, an example of its
#                     configuration, and under /usr/share/satqelmo the
#                     Prometheus alert rules and the Grafana dashboard
#                     for its metrics; they use the library of libsatqelmo0
#                     (no search path of their own)
# each with /usr/share/doc/<package>/copyright and changelog.Debian.gz.
#
#   packaging/deb/monta.sh BUILD_DIR SAIDA
#
# SAIDA receives <package>_<version>_<arch>.deb for each. The version, the
# Debian revision, the maintainer and the library directory are the build's
# (SATQELMO_REVISAO_DEB, SATQELMO_MANTENEDOR, CMAKE_INSTALL_LIBDIR); a build
# configured with -DCMAKE_INSTALL_PREFIX=/usr has Debian's multiarch library
# directory, and then its library packages are Multi-Arch: same. The
# changelog's date is SOURCE_DATE_EPOCH's when set.
set -euo pipefail
umask 022
if [ $# -ne 2 ]; then
  echo "uso: $0 BUILD_DIR SAIDA" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
mkdir -p "$2"
saida="$(cd "$2" && pwd)"
aqui="$(cd "$(dirname "$0")" && pwd)"
falha() {
  echo "monta.sh: FALHA: $*" >&2
  exit 1
}
conf="$build/packaging/deb/pacotes.conf"
[ -f "$conf" ] || falha "falta $conf (a build nao e uma build Linux configurada)"
valor() { sed -n "s/^$1=//p" "$conf"; }
versao="$(valor versao)" versao_deb="$(valor versao_deb)"
mantenedor="$(valor mantenedor)" libdir="$(valor libdir)"
arquitetura="$(dpkg --print-architecture)"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)"
maior="${versao%%.*}"
biblioteca="libsatqelmo$maior"

trabalho="$(mktemp -d "${TMPDIR:-/tmp}/satqelmo-monta.XXXXXX")"
trap 'rm -rf "$trabalho"' EXIT
instalado="$trabalho/instalado"
DESTDIR="$instalado" cmake --install "$build" --prefix /usr \
  >"$trabalho/instalacao.txt" 2>&1 ||
  { cat "$trabalho/instalacao.txt" >&2; falha "cmake --install"; }

# move PACOTE CAMINHO...: moves installed paths (relative to the root) into
# a package's root.
move() {
  local pacote="$1" caminho
  shift
  for caminho in "$@"; do
    [ -e "$instalado/$caminho" ] || [ -L "$instalado/$caminho" ] ||
      falha "a instalacao nao tem /$caminho"
    mkdir -p "$trabalho/$pacote/$(dirname "$caminho")"
    mv "$instalado/$caminho" "$trabalho/$pacote/$caminho"
  done
}
lib="usr/$libdir"
move "$biblioteca" "$lib/libsatqelmo.so.$maior" "$lib/libsatqelmo.so.$versao"
move libsatqelmo-dev usr/include/satqelmo.h "$lib/libsatqelmo.so" \
  "$lib/pkgconfig/satqelmo.pc" "$lib/cmake/satqelmo"
move satqelmo-tools usr/bin/satsim usr/bin/satctl \
  usr/share/man/man1/satsim.1 usr/share/man/man1/satctl.1
if [ -e "$instalado/usr/bin/satrede" ]; then
  move satqelmo-tools usr/bin/satrede usr/share/man/man1/satrede.1 \
    usr/lib/systemd/system/satrede.service \
    usr/share/doc/satqelmo-tools/examples/satrede.json \
    usr/share/satqelmo/satrede-alertas.yml usr/share/satqelmo/satrede.json
fi
restos="$(find "$instalado" ! -type d)"
[ -z "$restos" ] || falha "instalado e em nenhum pacote: $restos"

# As dh_strip, dh_fixperms and dh_compress leave them: no debugging
# sections, the library not executable, the manual pages compressed; the
# programs find the library where libsatqelmo0 puts it, with no search path
# of their own.
strip --strip-unneeded --remove-section=.comment --remove-section=.note \
  "$trabalho/$biblioteca/$lib/libsatqelmo.so.$versao"
chmod 0644 "$trabalho/$biblioteca/$lib/libsatqelmo.so.$versao"
gzip -9n "$trabalho"/satqelmo-tools/usr/share/man/man1/*.1
for programa in "$trabalho"/satqelmo-tools/usr/bin/*; do
  strip --remove-section=.comment --remove-section=.note "$programa"
  cmake -DARQUIVO="$programa" -P "$aqui/sem_rpath.cmake" >/dev/null
done

# The values go in as they are, whatever characters the maintainer's name
# holds.
VERSAO_DEB="$versao_deb" VERSAO="$versao" MANTENEDOR="$mantenedor" \
  DATA="$(date -u -R ${SOURCE_DATE_EPOCH:+-d "@$SOURCE_DATE_EPOCH"})" \
  perl -pe 's/\@(VERSAO_DEB|VERSAO|MANTENEDOR|DATA)\@/$ENV{$1}/g' \
  "$aqui/changelog.in" >"$trabalho/changelog.Debian"
for pacote in "$biblioteca" libsatqelmo-dev satqelmo-tools; do
  doc="$trabalho/$pacote/usr/share/doc/$pacote"
  mkdir -p "$doc"
  cp "$aqui/copyright" "$doc/copyright"
  gzip -9n <"$trabalho/changelog.Debian" >"$doc/changelog.Debian.gz"
done

# dpkg-shlibdeps works in a source tree: a bare one whose shlibs.local
# tells it which package gives our own library.
shlibs="libsatqelmo $maior $biblioteca (>= $versao)"
mkdir -p "$trabalho/fonte/debian"
touch "$trabalho/fonte/debian/control"
echo "$shlibs" >"$trabalho/fonte/debian/shlibs.local"
dependencias() {
  local texto
  texto="$(cd "$trabalho/fonte" &&
    dpkg-shlibdeps -O -l"$trabalho/$biblioteca/$lib" "$@" 2>"$trabalho/shlibdeps.txt")" ||
    { cat "$trabalho/shlibdeps.txt" >&2; falha "dpkg-shlibdeps $*"; }
  sed -n 's/^shlibs:Depends=//p' <<<"$texto"
}
depende_biblioteca="$(dependencias -e"$trabalho/$biblioteca/$lib/libsatqelmo.so.$versao")"
programas=()
for programa in "$trabalho"/satqelmo-tools/usr/bin/*; do programas+=(-e"$programa"); done
depende_programas="$(dependencias "${programas[@]}")"

multi=""
[ "$libdir" = "lib/$multiarch" ] && multi="Multi-Arch: same"
# controle PACOTE SECAO DEPENDS SINOPSE DESCRICAO: DEBIAN/control and
# DEBIAN/md5sums, then the package.
controle() {
  local pacote="$1" secao="$2" depends="$3" sinopse="$4" descricao="$5"
  local raiz="$trabalho/$pacote" tamanho
  mkdir -p "$raiz/DEBIAN"
  tamanho="$(du -sk --exclude=DEBIAN "$raiz" | cut -f1)"
  {
    echo "Package: $pacote"
    echo "Source: satqelmo"
    echo "Version: $versao_deb"
    echo "Architecture: $arquitetura"
    [ "$pacote" = satqelmo-tools ] || [ -z "$multi" ] || echo "$multi"
    echo "Maintainer: $mantenedor"
    echo "Installed-Size: $tamanho"
    echo "Depends: $depends"
    echo "Section: $secao"
    echo "Priority: optional"
    echo "Description: $sinopse"
    fold -s -w 72 <<<"$descricao" | sed 's/ *$//; s/^/ /; s/^ $/ ./'
  } >"$raiz/DEBIAN/control"
  (cd "$raiz" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' |
    LC_ALL=C sort -z | xargs -0 md5sum) >"$raiz/DEBIAN/md5sums"
  dpkg-deb --root-owner-group --build "$raiz" \
    "$saida/${pacote}_${versao_deb}_$arquitetura.deb" >/dev/null
}

geral="satqelmo is the library through which point-of-sale programs talk to \
a SAT fiscal device, the Brazilian device that authorises and signs CF-e \
sale receipts, through plain C exports."

mkdir -p "$trabalho/$biblioteca/DEBIAN"
echo "$shlibs" >"$trabalho/$biblioteca/DEBIAN/shlibs"
echo "activate-noawait ldconfig" >"$trabalho/$biblioteca/DEBIAN/triggers"
controle "$biblioteca" libs "$depende_biblioteca" \
  "library for point-of-sale programs to talk to a SAT fiscal device" \
  "$geral

This package holds the shared library."
controle libsatqelmo-dev libdevel "$biblioteca (= $versao_deb)" \
  "library for SAT fiscal devices - development files" \
  "$geral

This package holds what a host program builds against: the header \
satqelmo.h, the link to the library, and the files that pkg-config and \
CMake's find_package(satqelmo) read."
controle satqelmo-tools utils "$depende_programas" \
  "SAT fiscal device simulator and command-line tool" \
  "$geral

This package holds satsim, a SAT device simulator on a pseudo-terminal, \
for developing and testing a point of sale without a device; satctl, \
a command-line tool that calls every export of the library and shows what \
a host gets; and satrede, a server that shares a shop's SAT devices with \
its checkouts over HTTP, with its systemd unit."
echo "monta.sh: $(cd "$saida" && ls ./*_"${versao_deb}_$arquitetura".deb | tr '\n' ' ')"
