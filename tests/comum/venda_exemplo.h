// A real-sized sale document for the suites: `itens` products with accented
// Latin-1 text, its CFe start tag carrying `atributos`, for the emitter and
// software house given (by default the development-kit values a simulated
// device holds), paid with exactly its total.
#pragma once

#include <string>

inline std::string VendaExemplo(
    int itens, const std::string& atributos = " versao=\"0.07\"",
    const std::string& cnpjEmitente = "08723218000186",
    const std::string& signAC =
        "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT") {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><CFe" + atributos +
      "><infCFe versaoDadosEnt=\"0.07\"><ide><CNPJ>16716114000172</CNPJ>"
      "<signAC>" +
      signAC + "</signAC><numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>" +
      cnpjEmitente +
      "</CNPJ><IE>149626224113</IE><indRatISSQN>N</indRatISSQN></emit>"
      "<dest/>";
  for (int i = 1; i <= itens; ++i) {
    x += "<det nItem=\"" + std::to_string(i) + "\"><prod><cProd>" +
         std::to_string(1000 + i) +
         "</cProd><xProd>P\xc3O DE A\xc7\xda"
         "CAR com ma\xe7\xe3 n\xba " +
         std::to_string(i) +
         "</xProd><NCM>19052090</NCM><CFOP>5102</CFOP><uCom>un</uCom>"
         "<qCom>1.0000</qCom><vUnCom>3.50</vUnCom><indRegra>A</indRegra>"
         "</prod><imposto><ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN>"
         "</ICMSSN102></ICMS><PIS><PISSN><CST>49</CST></PISSN></PIS><COFINS>"
         "<COFINSSN><CST>49</CST></COFINSSN></COFINS></imposto></det>";
  }
  const long centavos = 350L * itens;
  std::string decimos = std::to_string(centavos % 100);
  if (decimos.size() < 2) decimos.insert(0, "0");
  return x + "<total/><pgto><MP><cMP>01</cMP><vMP>" +
         std::to_string(centavos / 100) + "." + decimos +
         "</vMP></MP></pgto></infCFe></CFe>";
}
