#!/usr/bin/env bash
# Runs the Python host example against a simulated SAT, as a developer would,
# loading the library by its SONAME from the directory of LIBSATQELMO_SO:
#   python_test.sh LIBSATQELMO_SO SATSIM
set -euo pipefail
lib="$1"
satsim="$2"
raiz="$(cd "$(dirname "$0")/../.." && pwd)"

trabalho="$(mktemp -d)"
mkdir -p "$trabalho/dev"
mkfifo "$trabalho/entrada"
# satsim runs until its standard input closes.
"$satsim" --serie 900004019 --codigo 12345678 --link "$trabalho/dev/COM3" \
  <"$trabalho/entrada" >"$trabalho/satsim.txt" 2>&1 &
simulador=$!
exec 3>"$trabalho/entrada"
encerra() {
  exec 3>&-
  wait "$simulador" 2>/dev/null || true
  rm -rf "$trabalho"
}
trap encerra EXIT
for _ in $(seq 200); do [ -e "$trabalho/dev/COM3" ] && break; sleep 0.05; done

SATQELMO_DEV_DIR="$trabalho/dev" LD_LIBRARY_PATH="$(dirname "$lib")" \
  python3 "$raiz/examples/python/venda.py" libsatqelmo.so.0 3 12345678 \
  "$raiz/examples/venda.xml"
