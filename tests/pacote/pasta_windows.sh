#!/usr/bin/env bash
# The ready folder of a Windows build and its zip: exactly the DLL, its MinGW
# and MSVC import libraries, the .def file, satqelmo.h, satctl.exe, the C#
# and Delphi bindings with their samples, satrede.exe (once the build has
# it), the sample sale and cancellation and the C host,
# the simulator's DLL with its satctl.exe and README (once the tree builds
# it), the README, the reference pages of docs/, the licence, the
# changelog and the third-party notices;
# text files with CR LF ends; each zip with its own SHA-256 sum; the binaries
# stripped, their code the build's, each linked (name and CRC) to its debug
# file in the debug folder beside the folder. The .def lists the header's
# exports (with their "@n" argument bytes on x86, plain on x64), and so does
# satqelmo.lib (with the symbols an MSVC compiler emits); a C host links from
# the folder alone, with MinGW and with clang-cl and lld-link, importing each
# export from satqelmo.dll under its plain name; the DLL, satctl.exe and
# satrede.exe carry a version resource of the build's version and their
# accented descriptions.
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
nome="satqelmo-$versao-win$bits"
pasta="$build/$nome"
depuracao="$build/$nome-debug"
[ -d "$pasta" ] || falha "falta a pasta $pasta"
[ -d "$depuracao" ] || falha "falta a pasta $depuracao"

# The simulator's DLL is in the folder once the tree builds it for Windows.
simulador=()
if grep -qsE 'add_library\(satqelmo_sim\b' "$raiz"/sim/CMakeLists.txt "$raiz"/sim/*/CMakeLists.txt; then
  simulador=(simulador/README.txt simulador/satctl.exe simulador/satqelmo.dll)
fi
textos=(CHANGELOG.md LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt
  bindings/Satqelmo.cs bindings/exemplo/Venda.cs bindings/exemplo/venda.dpr
  bindings/satqelmo.pas exemplos/cancelamento.xml exemplos/host.c
  exemplos/venda.xml
  satqelmo.def satqelmo.h)
# Every page of docs/, which README.txt names by path.
paginas=()
for p in "$raiz"/docs/*.md; do paginas+=("docs/$(basename "$p")"); done
[ ${#paginas[@]} -gt 0 ] || falha "a arvore nao tem docs/*.md"
textos+=("${paginas[@]}")
binarios=(satctl.exe satqelmo.dll)
# satrede.exe is in the folder once the build found Boost's and
# nlohmann-json's headers (its configuration links them into the build).
[ ! -e "$build/tools/satrede/cabecalhos/boost" ] || binarios+=(satrede.exe)
[ ${#simulador[@]} -eq 0 ] || { textos+=(simulador/README.txt); binarios+=(simulador/satqelmo.dll); }

# The zip: exactly the folder's files, under the folder's name, each the
# folder's own bytes; its sum, and the debug zip's, in the sums file.
conteudo="$(printf '%s\n' "${textos[@]}" "${binarios[@]}" libsatqelmo.dll.a \
  satqelmo.lib "${simulador[@]}" | sort -u)"
no_zip="$(python3 - "$build/$nome.zip" "$nome" "$pasta" <<'PY'
import os, sys, zipfile
zip_, raiz, pasta = sys.argv[1:]
for i in zipfile.ZipFile(zip_).infolist():
    if i.is_dir():
        continue
    nome = i.filename
    if not nome.startswith(raiz + "/"):
        print("FORA:" + nome)
        continue
    relativo = nome[len(raiz) + 1:]
    with zipfile.ZipFile(zip_).open(i) as f:
        conteudo = f.read()
    local = os.path.join(pasta, relativo)
    if not os.path.isfile(local) or open(local, "rb").read() != conteudo:
        print("DIFERE:" + relativo)
    print(relativo)
PY
)" || falha "o zip $nome.zip nao se le"
[ "$(sort <<<"$no_zip")" = "$conteudo" ] ||
  falha "o zip difere do esperado: $(diff <(echo "$conteudo") <(sort <<<"$no_zip") | grep '^[<>]' | tr '\n' ' ')"
[ "$(cd "$pasta" && find . -type f | sed 's|^\./||' | sort)" = "$conteudo" ] ||
  falha "a pasta tem: $(cd "$pasta" && find . -type f | sort | tr '\n' ' ')"
# One sums file per zip, each checked beside its zip alone.
for z in "$nome" "$nome-debug"; do
  [ "$(awk '{print $2}' "$build/$z.sha256")" = "$z.zip" ] ||
    falha "$z.sha256 nao lista so $z.zip"
  mkdir "$trabalho/soma-$z"
  cp "$build/$z.zip" "$build/$z.sha256" "$trabalho/soma-$z/"
  (cd "$trabalho/soma-$z" && sha256sum --quiet -c "$z.sha256") ||
    falha "$z.sha256 nao confere com $z.zip sozinho"
done

# Text files with CR LF ends only, each the source's text.
for t in "${textos[@]}"; do
  perl -0777 -ne 'exit(/(?<!\r)\n/ || !/\r\n/ ? 1 : 0)' "$pasta/$t" ||
    falha "$t nao tem fins de linha CR LF"
done
confere_texto() {
  cmp -s <(tr -d '\r' <"$pasta/$1") "$2" || falha "$1 difere de $2"
}
confere_texto LICENSE.txt "$raiz/LICENSE"
confere_texto CHANGELOG.md "$raiz/CHANGELOG.md"
confere_texto THIRD-PARTY-NOTICES.txt "$raiz/THIRD-PARTY-NOTICES.txt"
confere_texto satqelmo.h "$raiz/include/satqelmo.h"
confere_texto bindings/Satqelmo.cs "$raiz/bindings/csharp/Satqelmo.cs"
confere_texto bindings/satqelmo.pas "$raiz/bindings/delphi/satqelmo.pas"
confere_texto bindings/exemplo/Venda.cs "$raiz/bindings/csharp/exemplo/Venda.cs"
confere_texto bindings/exemplo/venda.dpr "$raiz/bindings/delphi/exemplo/venda.dpr"
confere_texto exemplos/venda.xml "$raiz/examples/venda.xml"
confere_texto exemplos/cancelamento.xml "$raiz/examples/cancelamento.xml"
confere_texto exemplos/host.c "$raiz/examples/host.c"
for p in "${paginas[@]}"; do
  confere_texto "$p" "$raiz/$p"
  grep -qF "${p#docs/}" "$pasta/README.txt" || falha "README.txt nao aponta $p"
done
grep -q "^## $versao" "$pasta/CHANGELOG.md" || falha "o CHANGELOG nao tem a versao $versao"
grep -q "^satqelmo $versao for $bits-bit Windows" "$pasta/README.txt" ||
  falha "o README nao e o de $bits bits"
[ ${#simulador[@]} -eq 0 ] || grep -q "SIMULATOR" "$pasta/simulador/README.txt" ||
  falha "o README do simulador nao diz simulador"
cmp -s "$pasta/satctl.exe" "$pasta/simulador/satctl.exe" 2>/dev/null ||
  [ ${#simulador[@]} -eq 0 ] || falha "simulador/satctl.exe nao e o satctl.exe da pasta"

# The binaries: stripped, their code the build's, and linked to a debug file
# beside the folder that holds the build's DWARF (the link's CRC32 is the
# debug file's).
origem() {
  case "$1" in
    satqelmo.dll) echo "$build/src/satqelmo.dll" ;;
    satctl.exe) echo "$build/tools/satctl/satctl.exe" ;;
    satrede.exe) echo "$build/tools/satrede/satrede.exe" ;;
    simulador/satqelmo.dll) find "$build/sim" -name 'satqelmo*.dll' -print -quit ;;
  esac
}
objcopy="$arquitetura-w64-mingw32-objcopy" objdump="$arquitetura-w64-mingw32-objdump"
secao() { rm -f "$3"; "$objcopy" --dump-section "$2=$3" "$1" "$trabalho/copia" 2>/dev/null; }
for b in "${binarios[@]}"; do
  construido="$(origem "$b")"
  [ -n "$construido" ] && [ -f "$construido" ] || falha "$b: falta o binario da build"
  secoes="$("$objdump" -h "$pasta/$b")"
  ! grep -q '\.debug_' <<<"$secoes" || falha "$b nao foi despido: $(grep -o '\.debug_\w*' <<<"$secoes" | tr '\n' ' ')"
  secao "$pasta/$b" .text "$trabalho/a" && secao "$construido" .text "$trabalho/b" &&
    cmp -s "$trabalho/a" "$trabalho/b" || falha "$b: o codigo nao e o da build"
  secao "$pasta/$b" .gnu_debuglink "$trabalho/link" || falha "$b sem .gnu_debuglink"
  python3 - "$trabalho/link" "$depuracao/$b.debug" "$(basename "$b").debug" <<'PY' ||
import struct, sys, zlib
link, debug, nome = sys.argv[1:]
d = open(link, "rb").read()
fim = d.index(b"\0")
crc, = struct.unpack("<I", d[(fim + 4) & ~3:][:4])
if d[:fim].decode() != nome:
    sys.exit("o link nomeia %s" % d[:fim].decode())
if crc != zlib.crc32(open(debug, "rb").read()):
    sys.exit("o CRC do link nao e o do arquivo de depuracao")
PY
    falha "$b: o link para $b.debug nao confere"
  "$objdump" -h "$depuracao/$b.debug" | grep -q '\.debug_info' ||
    falha "$b.debug sem .debug_info"
done
[ "$(cd "$depuracao" && find . -type f | sed 's|^\./||' | sort)" = \
  "$(printf '%s.debug\n' "${binarios[@]}" | sort)" ] ||
  falha "a pasta de depuracao tem: $(cd "$depuracao" && find . -type f | tr '\n' ' ')"

# THIRD-PARTY-NOTICES: each component's heading names every binary that
# carries it, as the binary's symbols (in its debug file) show.
python3 - "$pasta/THIRD-PARTY-NOTICES.txt" "$depuracao" "$arquitetura-w64-mingw32-nm" \
  "${binarios[@]}" <<'PY' || falha "THIRD-PARTY-NOTICES nao nomeia quem leva cada parte"
import re, subprocess, sys
notas, depuracao, nm = sys.argv[1:4]
texto = open(notas, encoding="utf-8").read().replace("\r", "")
titulos = [" ".join(t.split()) for t in
           re.findall(r"(?:\A|\n\n)((?:[^\n]+\n)+?)-{10,}\n", texto)]
marcas = {"zlib": r" _?inflateInit", "MinGW-w64 runtime": r" _?__mingw_",
          "winpthreads": r" _?pthread_mutex_lock", "nlohmann/json": "nlohmann",
          "Boost": "boost"}
falta = []
for b in sys.argv[4:]:
    simbolos = subprocess.run([nm, "%s/%s.debug" % (depuracao, b)],
                              capture_output=True, text=True).stdout
    for componente, marca in marcas.items():
        if not re.search(marca, simbolos):
            continue
        titulo = next((t for t in titulos if t.startswith(componente)), "")
        if b.replace("/", "\\") not in re.split(r"[\s,;()]+", titulo):
            falta.append("%s em %s" % (componente, b))
if falta:
    sys.exit("; ".join(falta))
PY

esperados="$(perl -0777 -ne 'print "$1\n" while /SATQELMO_API\s+(\w+)\s*\(/g' \
  "$raiz/include/satqelmo.h" | sort)"
def="$(tr -d '\r' <"$pasta/satqelmo.def")"
listados="$(sed -n '/^EXPORTS/,$p' <<<"$def" | sed -nE 's/^\s+(\w+)(@[0-9]+)?$/\1\2/p')"
[ "$(grep -cvE "^\w+$decoracao$" <<<"$listados")" -eq 0 ] ||
  falha "satqelmo.def com nomes fora da forma de $bits bits: $listados"
[ "$(sed -E 's/@[0-9]+$//' <<<"$listados" | sort)" = "$esperados" ] ||
  falha "satqelmo.def nao lista as exportacoes de satqelmo.h"

# satqelmo.lib: every export, as MSVC's compiler names it (decorated on x86)
# and through its import pointer.
nm="$(command -v llvm-nm-14 || command -v llvm-nm)" || falha "sem llvm-nm"
simbolos="$("$nm" "$pasta/satqelmo.lib" 2>/dev/null | awk '$2 == "T" {print $3}' | sort -u)"
if [ "$arquitetura" = i686 ]; then
  esperados_lib="$(sed -n '/^EXPORTS/,$p' <<<"$def" |
    sed -nE 's/^\s+(\w+@[0-9]+)$/_\1\n__imp__\1/p' | sort -u)"
else
  esperados_lib="$(printf '%s\n' $esperados | sed -E 's/^(.*)$/\1\n__imp_\1/' | sort -u)"
fi
[ "$simbolos" = "$esperados_lib" ] ||
  falha "satqelmo.lib: $(diff <(echo "$esperados_lib") <(echo "$simbolos") | grep '^[<>]' | tr '\n' ' ')"

# The version resource of the DLL and of the programs: the fixed file version
# and the texts a support desk reads off the file's properties.
recurso() {
  "$objcopy" -O binary --only-section=.rsrc "$1" "$trabalho/rsrc.bin" &&
    python3 - "$trabalho/rsrc.bin" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
i = d.find(struct.pack("<I", 0xFEEF04BD))
if i < 0:
    sys.exit(1)
ms, ls = struct.unpack("<II", d[i + 8:i + 16])
print("FIXED=%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16))
for chave in ("FileVersion", "ProductVersion", "ProductName", "FileDescription",
              "LegalCopyright"):
    p = d.find((chave + "\0").encode("utf-16le"))
    if p < 0:
        continue
    p += 2 * (len(chave) + 1)
    p += p % 4  # the value starts on a 32-bit boundary
    fim = p
    while d[fim:fim + 2] != b"\0\0":
        fim += 2
    print("%s=%s" % (chave, d[p:fim].decode("utf-16le")))
PY
}
declare -A descricoes=(
  [satqelmo.dll]="satqelmo: biblioteca de comunicação com o equipamento SAT"
  [satctl.exe]="satctl: as funções da biblioteca satqelmo pela linha de comando"
  [satrede.exe]="satrede: um SAT compartilhado pelos caixas da loja por HTTP")
recursos=(satqelmo.dll satctl.exe)
[[ " ${binarios[*]} " != *" satrede.exe "* ]] || recursos+=(satrede.exe)
for binario in "${recursos[@]}"; do
  campos="$(PYTHONIOENCODING=utf-8 recurso "$pasta/$binario")" || falha "$binario sem recurso de versao"
  for esperado in "FIXED=$versao" "FileVersion=$versao" "ProductVersion=$versao" \
    "ProductName=satqelmo" "LegalCopyright=Copyright (c) satqelmo developers. MIT License." \
    "FileDescription=${descricoes[$binario]}"; do
    grep -qxF "$esperado" <<<"$campos" || falha "$binario: falta $esperado em: $campos"
  done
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
