#!/usr/bin/env bash
# Builds the Delphi unit's sample with Free Pascal in Delphi mode, linked
# against the library by its SONAME, and runs it against satsim, or against
# the simulator library SIM_LIB in its place:
#   delphi.sh SATSIM LIB_DIR [SIM_LIB]
set -euo pipefail
aqui="$(cd "$(dirname "$0")" && pwd)"
delphi="$aqui/../../bindings/delphi"
saida="$(mktemp -d "${TMPDIR:-/tmp}/satqelmo-delphi.XXXXXX")"
trap 'rm -rf "$saida"' EXIT
fpc -Mdelphi -Sew -vw -Fu"$delphi" -Fl"$2" -FE"$saida" -FU"$saida" \
  "$delphi/exemplo/venda.dpr" >"$saida/fpc.txt" 2>&1 ||
  { cat "$saida/fpc.txt" >&2; echo "delphi.sh: FALHA: fpc" >&2; exit 1; }
readelf -d "$saida/venda" | grep -qF 'Shared library: [libsatqelmo.so.0]' ||
  { echo "delphi.sh: FALHA: venda nao carrega libsatqelmo.so.0" >&2; exit 1; }
if [ $# -ge 3 ]; then
  bash "$aqui/com_simulador.sh" "$3" "$saida/venda" >"$saida/saida.txt"
  bash "$aqui/confere_saida.sh" delphi.sh COM3 <"$saida/saida.txt"
else
  bash "$aqui/com_satsim.sh" "$1" "$2" "$saida/venda" >"$saida/saida.txt"
  bash "$aqui/confere_saida.sh" delphi.sh <"$saida/saida.txt"
fi
