#!/usr/bin/env bash
# The rooms of src/ depend one way: the exports (api/, portmap/) over the
# engine (link/), over the shared command state (state/), over platform/
# and encoding/; portmap/ may use api/, never the reverse. Fails naming every
# include that points upward.
#
#   tests/camadas_test.sh SRC_DIR
set -euo pipefail
src="$1"
falhas=0
# proibe ROOM ROOMS...: no file of ROOM includes a header of ROOMS.
proibe() {
  local sala="$1" acima
  shift
  for acima in "$@"; do
    while read -r linha; do
      echo "camadas: $linha (inclui $acima/)" >&2
      falhas=$((falhas + 1))
    done < <(grep -rn "#include \"$acima/" "$src/$sala" || true)
  done
}
proibe api portmap
proibe link api portmap
proibe state link api portmap
proibe encoding state link api portmap
proibe platform state link api portmap
[ $falhas -eq 0 ] || exit 1
echo "camadas: nenhuma dependencia para cima"
