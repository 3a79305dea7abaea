#!/usr/bin/env bash
# The Debian packages as docs/installing.md makes them: a build configured for /usr
# (Debian's multiarch library directory), its `deb` target, then each
# package's fields, control files and contents, lintian with no error, and a
# real install, trigger and removal with dpkg into a root directory of its
# own (with its own package database) rather than this machine's /usr: a
# machine here is kept for later sessions and shared by concurrent runs,
# which must not find a stray system copy of the library, satsim or satctl.
# The packages' dependencies are checked against the versions this machine
# has, and hosts build against the installed files (tests/pacote/host.sh).
#
#   tests/pacote/deb.sh FONTE VERSAO CONFIG
#
# FONTE is the source tree, CONFIG the build type to configure.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "uso: $0 FONTE VERSAO CONFIG" >&2
  exit 2
fi
fonte="$(cd "$1" && pwd)" versao="$2" config="$3"
aqui="$(cd "$(dirname "$0")" && pwd)"
falha() {
  echo "deb.sh: FALHA: $*" >&2
  exit 1
}
trabalho="$(mktemp -d "${TMPDIR:-/tmp}/satqelmo-deb.XXXXXX")"
trap 'rm -rf "$trabalho"' EXIT

build="$trabalho/build"
{
  cmake -S "$fonte" -B "$build" -DCMAKE_BUILD_TYPE="$config" \
    -DCMAKE_INSTALL_PREFIX=/usr -DSATQELMO_TESTES=OFF &&
    cmake --build "$build" -j 4 --target deb
} >"$trabalho/build.txt" 2>&1 || { cat "$trabalho/build.txt" >&2; falha "a build do pacote"; }

arquitetura="$(dpkg --print-architecture)"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
libdir="lib/$multiarch"
maior="${versao%%.*}"
revisao="$versao-1"
lib="./usr/$libdir"
declare -A debs
for p in "libsatqelmo$maior" libsatqelmo-dev satqelmo-tools; do
  debs[$p]="$build/deb/${p}_${revisao}_$arquitetura.deb"
  [ -f "${debs[$p]}" ] || falha "o alvo deb nao fez ${debs[$p]}"
done
[ "$(find "$build/deb" -name '*.deb' | wc -l)" -eq 3 ] || falha "mais pacotes: $(ls "$build/deb")"

campo() { dpkg-deb --field "${debs[$1]}" "$2"; }
# contem PACOTE CAMPO DEPENDENCIA: the field names the dependency.
contem() {
  grep -qE "(^|, )$3( |,|$)" <<<"$(campo "$1" "$2")" ||
    falha "$1: $2 sem $3: $(campo "$1" "$2")"
}
for p in "${!debs[@]}"; do
  [ "$(campo "$p" Package)" = "$p" ] && [ "$(campo "$p" Version)" = "$revisao" ] &&
    [ "$(campo "$p" Architecture)" = "$arquitetura" ] && [ "$(campo "$p" Source)" = satqelmo ] ||
    falha "$p: $(campo "$p" Package) $(campo "$p" Version) $(campo "$p" Architecture)"
  [ "$(campo "$p" Maintainer)" = "satqelmo developers <satqelmo@example.org>" ] ||
    falha "$p: Maintainer $(campo "$p" Maintainer)"
  # No maintainer scripts: the library's package runs ldconfig by trigger.
  controle="$(dpkg-deb --ctrl-tarfile "${debs[$p]}" | tar -t | grep -v '/$' | sort | tr '\n' ' ')"
  esperado="./control ./md5sums "
  [ "$p" = "libsatqelmo$maior" ] && esperado="./control ./md5sums ./shlibs ./triggers "
  [ "$controle" = "$esperado" ] || falha "$p: arquivos de controle $controle"
done
contem "libsatqelmo$maior" Depends libc6
contem "libsatqelmo$maior" Depends zlib1g
[ "$(campo libsatqelmo-dev Depends)" = "libsatqelmo$maior (= $revisao)" ] ||
  falha "libsatqelmo-dev: Depends $(campo libsatqelmo-dev Depends)"
contem satqelmo-tools Depends "libsatqelmo$maior \\(>= $versao\\)"
contem satqelmo-tools Depends libc6
for p in "libsatqelmo$maior" libsatqelmo-dev; do
  [ "$(campo "$p" Multi-Arch)" = same ] || falha "$p: Multi-Arch '$(campo "$p" Multi-Arch)'"
done
[ "$(dpkg-deb --info "${debs[libsatqelmo$maior]}" shlibs)" = \
  "libsatqelmo $maior libsatqelmo$maior (>= $versao)" ] ||
  falha "shlibs: $(dpkg-deb --info "${debs[libsatqelmo$maior]}" shlibs)"
[ "$(dpkg-deb --info "${debs[libsatqelmo$maior]}" triggers)" = "activate-noawait ldconfig" ] ||
  falha "triggers: $(dpkg-deb --info "${debs[libsatqelmo$maior]}" triggers)"

# Exactly these files in each package, and nothing else.
# arquivos PACOTE ARQUIVO...: the package holds these and its doc files.
arquivos() {
  local p="$1" esperados contidos
  shift
  esperados="$(printf '%s\n' "$@" "./usr/share/doc/$p/changelog.Debian.gz" \
    "./usr/share/doc/$p/copyright" | sort)"
  contidos="$(dpkg-deb --fsys-tarfile "${debs[$p]}" | tar -t | grep -v '/$' | sort)"
  [ "$esperados" = "$contidos" ] ||
    falha "arquivos de $p:" "$(diff <(echo "$esperados") <(echo "$contidos") | grep '^[<>]' | tr '\n' ' ')"
}
arquivos "libsatqelmo$maior" "$lib/libsatqelmo.so.$maior" "$lib/libsatqelmo.so.$versao"
arquivos libsatqelmo-dev ./usr/include/satqelmo.h "$lib/libsatqelmo.so" \
  "$lib/pkgconfig/satqelmo.pc" "$lib/cmake/satqelmo/satqelmoConfig.cmake" \
  "$lib/cmake/satqelmo/satqelmoConfigVersion.cmake" \
  "$lib/cmake/satqelmo/satqelmoTargets-$(tr '[:upper:]' '[:lower:]' <<<"$config").cmake" \
  "$lib/cmake/satqelmo/satqelmoTargets.cmake"
arquivos satqelmo-tools ./usr/bin/satctl ./usr/bin/satsim ./usr/bin/satrede \
  ./usr/share/man/man1/satctl.1.gz ./usr/share/man/man1/satsim.1.gz \
  ./usr/share/man/man1/satrede.1.gz ./usr/lib/systemd/system/satrede.service \
  ./usr/share/doc/satqelmo-tools/examples/satrede.json \
  ./usr/share/satqelmo/satrede-alertas.yml ./usr/share/satqelmo/satrede.json

# lintian, as Debian runs it on a package: no error on any of the three.
lintian --fail-on error "${debs[@]}" >"$trabalho/lintian.txt" 2>&1 ||
  { cat "$trabalho/lintian.txt" >&2; falha "lintian"; }
cat "$trabalho/lintian.txt"
# The hardening Debian's tools expect, which lintian reports only as
# information: fortified calls, full RELRO and immediate binding.
lintian -I --tags hardening-no-bindnow,hardening-no-fortify-functions,hardening-no-relro \
  "${debs[@]}" >"$trabalho/endurecimento.txt" 2>&1 || true
if grep -q 'hardening-no-' "$trabalho/endurecimento.txt"; then
  cat "$trabalho/endurecimento.txt" >&2
  falha "lintian: binarios sem o endurecimento"
fi

# A private dpkg root whose database holds this machine's records of the
# packages ours depend on, so that dpkg checks the dependencies for real,
# and libc-bin's interest in the ldconfig trigger, with a stand-in for its
# script that notes each call. Scripts run outside the root (it has no
# shell).
raiz="$trabalho/raiz"
mkdir -p "$raiz/var/lib/dpkg/info" "$raiz/var/lib/dpkg/updates" "$raiz/var/lib/dpkg/triggers"
touch "$raiz/var/lib/dpkg/available"
dependencias="$(for p in "${!debs[@]}"; do campo "$p" Depends; echo; done)"
for d in $(sed 's/([^)]*)//g; s/[,|]/ /g' <<<"$dependencias" | tr ' ' '\n' | sort -u) libc-bin; do
  [[ "$d" = libsatqelmo* ]] && continue
  dpkg-query --status "$d:$arquitetura" 2>/dev/null || dpkg-query --status "$d" ||
    falha "dependencia $d ausente nesta maquina"
  echo
done >"$raiz/var/lib/dpkg/status"
echo libc-bin >"$raiz/var/lib/dpkg/triggers/ldconfig"
printf '#!/bin/sh\necho "libc-bin $*" >>"%s"\n' "$trabalho/gatilhos.txt" \
  >"$raiz/var/lib/dpkg/info/libc-bin.postinst"
chmod +x "$raiz/var/lib/dpkg/info/libc-bin.postinst"
dpkg_raiz() {
  dpkg --root="$raiz" --log=/dev/null --force-script-chrootless "$@"
}
gatilhos() { cat "$trabalho/gatilhos.txt" 2>/dev/null | grep -c '^libc-bin triggered ldconfig$' || true; }

dpkg_raiz --install "${debs[libsatqelmo-dev]}" >"$trabalho/dpkg.txt" 2>&1 &&
  falha "libsatqelmo-dev instalou sem libsatqelmo$maior"
dpkg_raiz --purge libsatqelmo-dev >>"$trabalho/dpkg.txt" 2>&1 || true
dpkg_raiz --install "${debs[@]}" >>"$trabalho/dpkg.txt" 2>&1 ||
  { cat "$trabalho/dpkg.txt" >&2; falha "dpkg --install"; }
for p in "${!debs[@]}"; do
  [ "$(dpkg-query --admindir="$raiz/var/lib/dpkg" -W -f='${Status}' "$p")" = \
    "install ok installed" ] || falha "$p nao ficou instalado"
done
[ "$(gatilhos)" -eq 1 ] || falha "o gatilho ldconfig nao rodou na instalacao"

# The documentation: the copyright, and a changelog in Debian's format for
# this version, compressed as gzip -9n compresses it.
for p in "${!debs[@]}"; do
  doc="$raiz/usr/share/doc/$p"
  cmp -s "$doc/copyright" "$fonte/packaging/deb/copyright" || falha "$p: copyright"
  gzip -dc "$doc/changelog.Debian.gz" | gzip -9n | cmp -s - "$doc/changelog.Debian.gz" ||
    falha "$p: changelog.Debian.gz nao e gzip -9n"
  gzip -dc "$doc/changelog.Debian.gz" >"$trabalho/changelog"
  [ "$(dpkg-parsechangelog -l "$trabalho/changelog" -S Version)" = "$revisao" ] &&
    [ "$(dpkg-parsechangelog -l "$trabalho/changelog" -S Source)" = satqelmo ] ||
    falha "$p: changelog.Debian.gz"
done

# The programs have no library search path of their own and no debugging
# sections; they run with the library of libsatqelmo0.
for arquivo in usr/bin/satctl usr/bin/satsim usr/bin/satrede "usr/$libdir/libsatqelmo.so.$versao"; do
  ! readelf -d "$raiz/$arquivo" | grep -qE 'RPATH|RUNPATH' || falha "$arquivo tem RPATH/RUNPATH"
  ! readelf -S "$raiz/$arquivo" | grep -q '\.debug_' || falha "$arquivo nao foi despido"
done
resolvida="$(LD_LIBRARY_PATH="$raiz/usr/$libdir" ldd "$raiz/usr/bin/satctl" |
  sed -n 's/^\s*libsatqelmo\.so[.0-9]* => \(\S*\) .*/\1/p')"
[ -n "$resolvida" ] && [ "$(realpath "$resolvida")" = "$raiz/usr/$libdir/libsatqelmo.so.$versao" ] ||
  falha "satctl do pacote usa '${resolvida:-nenhuma}'"
LD_LIBRARY_PATH="$raiz/usr/$libdir" "$raiz/usr/bin/satctl" --ajuda >/dev/null ||
  falha "satctl --ajuda"
"$raiz/usr/bin/satsim" --help >/dev/null || falha "satsim --help"
LD_LIBRARY_PATH="$raiz/usr/$libdir" "$raiz/usr/bin/satrede" --ajuda >/dev/null ||
  falha "satrede --ajuda"

bash "$aqui/host.sh" "$raiz" /usr "$libdir" "$versao" "$trabalho"

dpkg_raiz --remove libsatqelmo-dev satqelmo-tools "libsatqelmo$maior" >>"$trabalho/dpkg.txt" 2>&1 ||
  { cat "$trabalho/dpkg.txt" >&2; falha "dpkg --remove"; }
restos="$(find "$raiz/usr" ! -type d 2>/dev/null || true)"
[ -z "$restos" ] || falha "a remocao deixou: $restos"
[ "$(gatilhos)" -eq 2 ] || falha "o gatilho ldconfig nao rodou na remocao"
# The deb target works in a build configured with any other prefix: the
# packages are installed under /usr whatever it is, the unit included.
{
  cmake -S "$fonte" -B "$build" -DCMAKE_INSTALL_PREFIX="$trabalho/outro-prefixo" &&
    cmake --build "$build" -j 4 --target deb
} >"$trabalho/prefixo.txt" 2>&1 || { cat "$trabalho/prefixo.txt" >&2; falha "o alvo deb com outro prefixo"; }
for arquivo in ./usr/lib/systemd/system/satrede.service ./usr/share/satqelmo/satrede-alertas.yml \
  ./usr/share/satqelmo/satrede.json; do
  dpkg-deb --fsys-tarfile "${debs[satqelmo-tools]}" | tar -t | grep -qxF "$arquivo" ||
    falha "com outro prefixo, satqelmo-tools sem $arquivo"
done
echo "deb.sh: pacotes $(cd "$build/deb" && ls | tr '\n' ' ')aprovados"
