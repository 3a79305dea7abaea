#!/usr/bin/env bash
# Runs a host program against the simulator library instead of the real one:
# a directory of its own names SIM_LIB libsatqelmo.so.0 (and libsatqelmo.so),
# so that a program that loads the library by its SONAME loads the simulator,
# whose one SAT (serial 900004019) is COM3. No satsim, no pty, no device
# tree; the device's state lives in the run's own file.
#   com_simulador.sh SIM_LIB PROGRAMA [ARGS...]
# The program gets the port number and the activation code after ARGS, and
# its exit status is this script's.
set -euo pipefail
simulador="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
shift

trabalho="$(mktemp -d "${TMPDIR:-/tmp}/satqelmo-simulador.XXXXXX")"
trap 'rm -rf "$trabalho"' EXIT
mkdir "$trabalho/lib"
ln -s "$simulador" "$trabalho/lib/libsatqelmo.so.0"
ln -s "$simulador" "$trabalho/lib/libsatqelmo.so"

SATQELMO_SIM="--serie 900004019 --codigo 12345678 --estado-arquivo $trabalho/estado" \
  LD_LIBRARY_PATH="$trabalho/lib" "$@" 3 12345678
