// The cancellation document of the sale whose key is `chave` ("CFe" and 44
// digits), for the software house given (by default the development-kit
// values a simulated device holds).
#pragma once

#include <string>

inline std::string CancelamentoExemplo(
    const std::string& chave,
    const std::string& signAC =
        "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT") {
  return "<CFeCanc><infCFe chCanc=\"" + chave +
         "\"><ide><CNPJ>16716114000172</CNPJ><signAC>" + signAC +
         "</signAC><numeroCaixa>001</numeroCaixa></ide><emit/><dest/>"
         "<total/><infAdic/></infCFe></CFeCanc>";
}
