// A real-sized sale document for the suites: `itens` products with accented
// UTF-8 text, its CFe start tag carrying `atributos`, for the emitter and
// software house given (by default the development-kit values a simulated
// device holds), paid with exactly its total.
#pragma once

#include <cstddef>
#include <string>

namespace venda_exemplo {

// One item; `cheio`: with ten obsFiscoDet and an infAdProd at the layout's
// longest, in two-byte characters (about 3.7 KB).
inline std::string Item(int i, bool cheio) {
  std::string observacoes, adicional;
  if (cheio) {
    std::string texto;
    for (int k = 0; k < 60; ++k) texto += "\xc3\xa7";
    for (int k = 0; k < 10; ++k)
      observacoes += "<obsFiscoDet xCampoDet=\"campo" + std::to_string(k) +
                     "\"><xTextoDet>" + texto + "</xTextoDet></obsFiscoDet>";
    adicional = "<infAdProd>";
    for (int k = 0; k < 250; ++k) adicional += "\xc3\xa3\xc3\xb5";
    adicional += "</infAdProd>";
  }
  return "<det nItem=\"" + std::to_string(i) + "\"><prod><cProd>" +
         std::to_string(1000 + i) +
         "</cProd><xProd>P\xc3\x83O DE A\xc3\x87\xc3\x9a"
         "CAR com ma\xc3\xa7\xc3\xa3 n\xc2\xba " +
         std::to_string(i) +
         "</xProd><NCM>19052090</NCM><CFOP>5102</CFOP><uCom>un</uCom>"
         "<qCom>1.0000</qCom><vUnCom>3.50</vUnCom><indRegra>A</indRegra>" +
         observacoes +
         "</prod><imposto><ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN>"
         "</ICMSSN102></ICMS><PIS><PISSN><CST>49</CST></PISSN></PIS><COFINS>"
         "<COFINSSN><CST>49</CST></COFINSSN></COFINS></imposto>" +
         adicional + "</det>";
}

inline std::string Venda(int itens, bool cheio, const std::string& atributos,
                         const std::string& cnpjEmitente,
                         const std::string& signAC) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe" + atributos +
      "><infCFe versaoDadosEnt=\"0.07\"><ide><CNPJ>16716114000172</CNPJ>"
      "<signAC>" +
      signAC + "</signAC><numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>" +
      cnpjEmitente +
      "</CNPJ><IE>149626224113</IE><indRatISSQN>N</indRatISSQN></emit>"
      "<dest/>";
  for (int i = 1; i <= itens; ++i) x += Item(i, cheio);
  const long centavos = 350L * itens;
  std::string decimos = std::to_string(centavos % 100);
  if (decimos.size() < 2) decimos.insert(0, "0");
  return x + "<total/><pgto><MP><cMP>01</cMP><vMP>" +
         std::to_string(centavos / 100) + "." + decimos +
         "</vMP></MP></pgto></infCFe></CFe>";
}

}  // namespace venda_exemplo

inline std::string VendaExemplo(
    int itens, const std::string& atributos = " versao=\"0.07\"",
    const std::string& cnpjEmitente = "08723218000186",
    const std::string& signAC =
        "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT") {
  return venda_exemplo::Venda(itens, false, atributos, cnpjEmitente, signAC);
}

// A sale of at least `bytes` bytes (and at least one item) within the
// layout's 500 items, its CFe start tag bare: full items, so that 1.5 MB
// takes about 400 of them.
inline std::string VendaDeTamanho(std::size_t bytes) {
  const std::string emitente = "08723218000186";
  const std::string assinatura =
      "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
  const std::size_t base =
      venda_exemplo::Venda(0, true, "", emitente, assinatura).size();
  const std::size_t item =
      venda_exemplo::Venda(1, true, "", emitente, assinatura).size() - base;
  const int itens =
      bytes > base ? static_cast<int>((bytes - base + item - 1) / item) : 1;
  return venda_exemplo::Venda(itens, true, "", emitente, assinatura);
}
