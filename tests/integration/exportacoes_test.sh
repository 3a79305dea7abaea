#!/usr/bin/env bash
# The shared object exports exactly the functions the public header declares.
set -euo pipefail
so="$1"
cabecalho="$2"
declaradas=$(grep -oE 'SATQELMO_API[[:space:]]*\*?[[:space:]]*[A-Za-z0-9_]+\(' "$cabecalho" |
  sed -E 's/.*[[:space:]*]([A-Za-z0-9_]+)\($/\1/; s/^SATQELMO_API//' | sort -u)
# Declarations split over two lines put the name at the start of the next one.
declaradas=$( (echo "$declaradas"; grep -B1 -E '^[A-Z][A-Za-z0-9_]+\(' "$cabecalho" |
  grep -A1 'SATQELMO_API$' | grep -oE '^[A-Z][A-Za-z0-9_]+\(' | tr -d '(') |
  grep -v '^$' | sort -u)
exportadas=$(nm -D --defined-only "$so" | awk '{print $3}' | grep -vE '^(_init|_fini)$' | sort -u)
if [ "$declaradas" != "$exportadas" ]; then
  echo "declared in the header:"; echo "$declaradas"
  echo "exported by $so:"; echo "$exportadas"
  exit 1
fi
echo "$(echo "$exportadas" | wc -l) exports, all declared"
