#!/usr/bin/env bash
# Builds the C# binding's sample with Mono's compiler and runs it against
# satsim, or against
# the simulator library SIM_LIB in its place:
#   csharp.sh SATSIM LIB_DIR [SIM_LIB]
set -euo pipefail
aqui="$(cd "$(dirname "$0")" && pwd)"
csharp="$aqui/../../bindings/csharp"
saida="$(mktemp -d "${TMPDIR:-/tmp}/satqelmo-csharp.XXXXXX")"
trap 'rm -rf "$saida"' EXIT
mcs -warnaserror+ -out:"$saida/venda.exe" "$csharp/Satqelmo.cs" \
  "$csharp/exemplo/Venda.cs"
if [ $# -ge 3 ]; then
  bash "$aqui/com_simulador.sh" "$3" mono "$saida/venda.exe" >"$saida/saida.txt"
  bash "$aqui/confere_saida.sh" csharp.sh COM3 <"$saida/saida.txt"
else
  bash "$aqui/com_satsim.sh" "$1" "$2" mono "$saida/venda.exe" >"$saida/saida.txt"
  bash "$aqui/confere_saida.sh" csharp.sh <"$saida/saida.txt"
fi
