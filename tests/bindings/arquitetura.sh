#!/usr/bin/env bash
# The bindings' bitness check against the two Windows DLLs of the ready
# folders: the C# binding under Mono, the Delphi unit built with Free Pascal
# (linked against the Linux library, which it declares).
#   arquitetura.sh DLL32 DLL64 LIB_DIR
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "uso: $0 DLL32 DLL64 LIB_DIR" >&2
  exit 2
fi
aqui="$(cd "$(dirname "$0")" && pwd)"
raiz="$aqui/../.."
dll32="$(realpath "$1")" dll64="$(realpath "$2")" lib="$(realpath "$3")"
pasta32="$(basename "$(dirname "$dll32")")" pasta64="$(basename "$(dirname "$dll64")")"
saida="$(mktemp -d "${TMPDIR:-/tmp}/satqelmo-arquitetura.XXXXXX")"
trap 'rm -rf "$saida"' EXIT
argumentos=("$dll32" "$dll64" "$lib/libsatqelmo.so.0" "$pasta32" "$pasta64")

mcs -warnaserror+ -out:"$saida/arquitetura.exe" "$raiz/bindings/csharp/Satqelmo.cs" \
  "$aqui/arquitetura.cs"
mono "$saida/arquitetura.exe" "${argumentos[@]}" ||
  { echo "arquitetura.sh: FALHA: C#" >&2; exit 1; }

fpc -Mdelphi -Sew -vw -Fu"$raiz/bindings/delphi" -Fl"$lib" -FE"$saida" -FU"$saida" \
  "$aqui/arquitetura.dpr" >"$saida/fpc.txt" 2>&1 ||
  { cat "$saida/fpc.txt" >&2; echo "arquitetura.sh: FALHA: fpc" >&2; exit 1; }
LD_LIBRARY_PATH="$lib" "$saida/arquitetura" "${argumentos[@]}" ||
  { echo "arquitetura.sh: FALHA: Pascal" >&2; exit 1; }
echo "arquitetura.sh: a verificacao de bits aprovada"
