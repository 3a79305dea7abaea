#!/usr/bin/env bash
# Runs the Python host example against the simulator library, loaded by its
# path as docs/simulator.md shows: no satsim, no pty; the device's state in the
# run's own file.
#   python_simulador_test.sh LIBSATQELMO_SIM_SO
set -euo pipefail
lib="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
trabalho="$(mktemp -d)"
trap 'rm -rf "$trabalho"' EXIT
cd "$trabalho"
SATQELMO_SIM="--codigo 12345678 --estado-arquivo $trabalho/estado" \
  python3 "$raiz/examples/python/venda.py" "$lib" 3 12345678 \
  "$raiz/examples/venda.xml"
