# Writes SAIDA, the SHA-256 sums of ARQUIVOS (separated by '|') in the form
# that `sha256sum -c` reads, each file by its name alone.
#   cmake -DSAIDA=... -DARQUIVOS=a|b -P somas.cmake
string(REPLACE "|" ";" arquivos "${ARQUIVOS}")
set(linhas "")
foreach(arquivo IN LISTS arquivos)
  file(SHA256 "${arquivo}" soma)
  get_filename_component(nome "${arquivo}" NAME)
  string(APPEND linhas "${soma}  ${nome}\n")
endforeach()
file(WRITE "${SAIDA}" "${linhas}")
