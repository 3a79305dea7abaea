#!/usr/bin/env bash
# satrede's systemd unit: systemd-analyze's offline security score at most
# 2.5, and what the service needs kept: its port through dialout, its
# workers (the same program run again), its descriptors.
# Usage: unidade.sh SOURCE_DIR
set -euo pipefail
unidade="$1/packaging/systemd/satrede.service"
falha() {
  echo "unidade.sh: $*" >&2
  exit 1
}
command -v systemd-analyze >/dev/null || falha "falta systemd-analyze (scripts/setup)"

saida="$(systemd-analyze security --offline=yes --no-pager "$unidade" 2>&1)" ||
  falha "systemd-analyze: $saida"
nota="$(sed -n 's/.*Overall exposure level for satrede.service: \([0-9.]*\).*/\1/p' <<<"$saida")"
[ -n "$nota" ] || falha "sem nota: $saida"
awk -v n="$nota" 'BEGIN { exit !(n <= 2.5) }' ||
  { echo "$saida" >&2; falha "exposicao $nota, acima de 2.5"; }

# campo NOME VALOR: the unit sets NOME=VALOR.
campo() { grep -qxF "$1=$2" "$unidade" || falha "falta $1=$2"; }
campo SupplementaryGroups dialout
campo DevicePolicy closed
campo "DeviceAllow" "char-ttyACM rw"
campo "DeviceAllow" "char-ttyUSB rw"
campo CapabilityBoundingSet ""
campo SystemCallFilter @system-service
campo SystemCallArchitectures native
campo MemoryDenyWriteExecute yes
campo UMask 0077
grep -qx 'LimitNOFILE=[0-9]*' "$unidade" || falha "falta LimitNOFILE"
# Nothing that would take the port or the workers' exec away.
for proibido in PrivateUsers=yes PrivateDevices=yes NoExecPaths= ExecPaths= \
  'SystemCallFilter=~@process'; do
  ! grep -q "^$proibido" "$unidade" || falha "$proibido tiraria o que o servico usa"
done
echo "unidade.sh: satrede.service com exposicao $nota"
