// The files satctl reads (the documents it sends) and writes (the decoded
// document).
#pragma once

#include <string>

namespace satctl {

// The whole file, or standard input for "-". The library takes texts that
// end at a zero byte, so a file holding one is refused rather than cut.
// False with a message in *erro.
bool LeArquivoEntrada(const std::string& caminho, std::string* conteudo,
                      std::string* erro);

// Checks, before anything is sent, that `caminho` can be written: an
// existing regular file is opened for update and left as it is; anything
// else that exists (a FIFO, a device, a directory) is refused without being
// opened; a missing one (the target of a dangling link included) is created
// and removed again, the link left as it was. False with a message in *erro.
bool VerificaArquivoSaida(const std::string& caminho, std::string* erro);

// Writes `conteudo` byte for byte, replacing the file. False with a message
// in *erro.
bool GravaArquivo(const std::string& caminho, const std::string& conteudo,
                  std::string* erro);

}  // namespace satctl
