# Copies the text file ENTRADA to SAIDA with Windows line ends (CR LF), as
# Notepad and the tools of a Windows developer expect them.
#   cmake -DENTRADA=... -DSAIDA=... -P crlf.cmake
file(READ "${ENTRADA}" texto)
string(REPLACE "\r\n" "\n" texto "${texto}")
string(REPLACE "\n" "\r\n" texto "${texto}")
file(WRITE "${SAIDA}" "${texto}")
