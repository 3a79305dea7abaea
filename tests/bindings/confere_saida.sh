#!/usr/bin/env bash
# Checks a binding sample's output (standard input) for each step's line:
# the query, the sale, the decoded receipt, the cancellation, the port map
# and the transport code of a port that does not exist. The library's own
# "Port: ... Serial number: ..." line goes through the C library's buffer
# on the same standard output and may land inside a line of the sample's:
# it is taken out first.
# The map names the SAT's port as PORTA (ttyACM0, satsim's device tree,
# unless given).
#   confere_saida.sh NOME [PORTA] < saida
set -euo pipefail
porta="${2:-ttyACM0}"
saida="$(cat)"
printf '%s\n' "$saida"
saida="$(perl -0pe 's/Port: \S+   Serial number: \S+\n//g' <<<"$saida")"
for linha in '^ConsultarSAT: 08000 ' '^venda: 06000 .* chave CFe[0-9]{44} total 10\.50$' \
  '^CodigoErro: 0 Codigo: 06000\. ' '^CF-e autorizado: [0-9]+ caracteres$' \
  '^cancelamento: 07000 ' "^GetMapaPortasSAT: 900004019:$porta;\$" \
  '^COM4: 9999, CodigoErro 1: Erro ao tentar abrir a porta de comunicacao!!$'; do
  grep -qE "$linha" <<<"$saida" || { echo "$1: FALHA: falta a linha $linha" >&2; exit 1; }
done
