// A real-sized sale document for the suites: `itens` products with accented
// Latin-1 text, its CFe start tag carrying `atributos`.
#pragma once

#include <string>

inline std::string VendaExemplo(
    int itens, const std::string& atributos = " versao=\"0.07\"") {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><CFe" + atributos +
      "><infCFe versaoDadosEnt=\"0.07\"><ide><CNPJ>16716114000172</CNPJ>"
      "<signAC>SGR-SAT SISTEMA DE GEST\xc3O E RETAGUARDA</signAC>"
      "<numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>61099008000141</CNPJ>"
      "<IE>111111111111</IE><indRatISSQN>N</indRatISSQN></emit><dest/>";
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
  return x + "<total/><pgto><MP><cMP>01</cMP><vMP>" +
         std::to_string(itens * 35 / 10) +
         ".00</vMP></MP></pgto></infCFe></CFe>";
}
