#!/usr/bin/env bash
# Runs a host program against a simulated SAT on COM3, as a developer would,
# with the library found by its SONAME in LIB_DIR alone. satsim's device
# tree shows the same SAT (serial 900004019) as ttyACM0, for the port map:
#   com_satsim.sh SATSIM LIB_DIR PROGRAMA [ARGS...]
# The program gets the port number and the activation code after ARGS, and
# its exit status is this script's.
set -euo pipefail
satsim="$1" lib="$2"
shift 2

trabalho="$(mktemp -d "${TMPDIR:-/tmp}/satqelmo-binding.XXXXXX")"
mkdir "$trabalho/dev"
mkfifo "$trabalho/entrada"
# satsim runs until its standard input closes; --sysfs makes the device tree
# and its dev/ttyACM0, and the link is COM3 in that same dev/.
"$satsim" --serie 900004019 --codigo 12345678 --sysfs "$trabalho" \
  --link "$trabalho/dev/COM3" <"$trabalho/entrada" >"$trabalho/satsim.txt" 2>&1 &
simulador=$!
exec 3>"$trabalho/entrada"
encerra() {
  exec 3>&-
  wait "$simulador" 2>/dev/null || true
  rm -rf "$trabalho"
}
trap encerra EXIT
for _ in $(seq 200); do
  [ -e "$trabalho/dev/COM3" ] && [ -e "$trabalho/dev/ttyACM0" ] && break
  sleep 0.05
done
[ -e "$trabalho/dev/COM3" ] && [ -e "$trabalho/dev/ttyACM0" ] ||
  { cat "$trabalho/satsim.txt" >&2; exit 1; }

SATQELMO_DEV_DIR="$trabalho/dev" SATQELMO_SYSFS_ROOT="$trabalho" \
  LD_LIBRARY_PATH="$lib" "$@" 3 12345678
