#!/usr/bin/env bash
# The ready folder of a Windows build: exactly the DLL (the one built), its
# MinGW and MSVC import libraries, the .def file, satqelmo.h, satctl.exe,
# simulador/ (the simulator DLL and a satctl.exe), the README, the licence, the changelog and the third-party notices; the .def
# lists the header's exports (with their "@n" argument bytes on x86, plain on
# x64), and so does satqelmo.lib (with the symbols an MSVC compiler emits); a
# C host links from the folder alone, with MinGW and with clang-cl and
# lld-link, importing each export from satqelmo.dll under its plain name; the
# DLL and satctl.exe carry a version resource of the build's version.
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
  "CHANGELOG.md LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt libsatqelmo.dll.a satctl.exe satqelmo.def satqelmo.dll satqelmo.h satqelmo.lib simulador " ] ||
  falha "a pasta tem: $(cd "$pasta" && ls -A | tr '\n' ' ')"
# simulador/: the simulator DLL under the production name, and satctl.exe.
[ "$(cd "$pasta/simulador" && ls -A | tr '\n' ' ')" = "satctl.exe satqelmo.dll " ] ||
  falha "simulador/ tem: $(cd "$pasta/simulador" && ls -A | tr '\n' ' ')"
cmp -s "$pasta/simulador/satqelmo.dll" "$build/sim/biblioteca/simulador/satqelmo.dll" ||
  falha "simulador/satqelmo.dll nao e o simulador da build"
cmp -s "$pasta/simulador/satctl.exe" "$build/tools/satctl/satctl.exe" ||
  falha "simulador/satctl.exe nao e o da build"
cmp -s "$pasta/satqelmo.dll" "$build/src/satqelmo.dll" || falha "a DLL nao e a da build"
cmp -s "$pasta/satctl.exe" "$build/tools/satctl/satctl.exe" || falha "satctl.exe nao e o da build"
for f in LICENSE:LICENSE.txt CHANGELOG.md:CHANGELOG.md \
  THIRD-PARTY-NOTICES.txt:THIRD-PARTY-NOTICES.txt; do
  cmp -s "$raiz/${f%%:*}" "$pasta/${f#*:}" || falha "${f#*:} difere de ${f%%:*}"
done
grep -q "^## $versao" "$pasta/CHANGELOG.md" || falha "o CHANGELOG nao tem a versao $versao"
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

# satqelmo.lib: every export, as MSVC's compiler names it (decorated on x86)
# and through its import pointer.
nm="$(command -v llvm-nm-14 || command -v llvm-nm)" || falha "sem llvm-nm"
simbolos="$("$nm" "$pasta/satqelmo.lib" 2>/dev/null | awk '$2 == "T" {print $3}' | sort -u)"
if [ "$arquitetura" = i686 ]; then
  esperados_lib="$(sed -n '/^EXPORTS/,$p' "$pasta/satqelmo.def" |
    sed -nE 's/^\s+(\w+@[0-9]+)$/_\1\n__imp__\1/p' | sort -u)"
else
  esperados_lib="$(printf '%s\n' $esperados | sed -E 's/^(.*)$/\1\n__imp_\1/' | sort -u)"
fi
[ "$simbolos" = "$esperados_lib" ] ||
  falha "satqelmo.lib: $(diff <(echo "$esperados_lib") <(echo "$simbolos") | grep '^[<>]' | tr '\n' ' ')"

# The version resource of the DLL and of satctl.exe: the fixed file version
# and the texts a support desk reads off the file's properties.
recurso() {
  "$arquitetura-w64-mingw32-objcopy" -O binary --only-section=.rsrc "$1" "$trabalho/rsrc.bin" &&
    perl -0777 -ne '
      sub u { join("", map { "$_\0" } split //, shift) }
      my $i = index($_, pack("V", 0xFEEF04BD));
      exit 1 if $i < 0;
      my ($ms, $ls) = unpack("VV", substr($_, $i + 8, 8));
      printf "FIXED=%d.%d.%d\n", $ms >> 16, $ms & 0xffff, $ls >> 16;
      for my $k (qw(FileVersion ProductVersion ProductName FileDescription LegalCopyright)) {
        my $p = index($_, u($k));
        next if $p < 0;
        my $v = substr($_, $p + 2 * length($k));
        $v =~ s/^(\0\0)+//;
        my ($t) = $v =~ /^((?:[^\0]\0)*)/;
        $t =~ s/\0//g;
        print "$k=$t\n";
      }' "$trabalho/rsrc.bin"
}
for binario in satqelmo.dll satctl.exe; do
  campos="$(recurso "$pasta/$binario")" || falha "$binario sem recurso de versao"
  for esperado in "FIXED=$versao" "FileVersion=$versao" "ProductVersion=$versao" \
    "ProductName=satqelmo" "LegalCopyright=Copyright (c) satqelmo developers. MIT License."; do
    grep -qxF "$esperado" <<<"$campos" || falha "$binario: falta $esperado em: $campos"
  done
  grep -q '^FileDescription=.' <<<"$campos" || falha "$binario sem descricao"
done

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
# The same host as Visual Studio builds it: clang-cl and lld-link, against
# satqelmo.lib, with no C runtime.
bash "$raiz/tests/win32/host_msvc.sh" "$pasta" "$arquitetura" "$trabalho/host_msvc.exe" ||
  falha "o host MSVC nao liga com satqelmo.lib"
importadas="$("$arquitetura-w64-mingw32-objdump" -p "$trabalho/host_msvc.exe" |
  sed -n '/DLL Name: satqelmo.dll/,/^$/p' | awk 'NF == 3 && $1 ~ /^[0-9a-f]+$/ {print $3}' | sort)"
[ "$importadas" = "$(printf '%s\n' AbreSerialSAT CloseSerial CodigoErro ConsultarSAT)" ] ||
  falha "o host MSVC importa de satqelmo.dll: $(tr '\n' ' ' <<<"$importadas")"
echo "pasta_windows.sh: pasta $(basename "$pasta") aprovada"
