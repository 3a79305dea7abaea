#include "sim/documentos/cfe_cancelamento.h"

#include "sim/documentos/assinatura_digital.h"
#include "sim/documentos/data_hora.h"
#include "sim/documentos/xml_simples.h"

namespace satsim {

namespace {

constexpr char kVersaoLayout[] = "0.08";

// The element of that name in the text, whole, or `vazio` without it.
std::string ElementoOu(std::string_view xml, std::string_view nome,
                       std::string_view vazio) {
  const auto e = AchaElemento(xml, nome);
  if (!e) return std::string(vazio);
  return std::string(xml.substr(e->inicio, e->fim - e->inicio));
}

}  // namespace

std::optional<CFeAutorizado> AutorizaCancelamento(
    std::string_view documento, const VendaAutorizada& venda,
    const DadosCancelamento& dados) {
  const auto canc = AchaElemento(documento, "CFeCanc");
  if (!canc) return std::nullopt;
  const auto inf = AchaElemento(documento, "infCFe", canc->fimAbertura,
                                canc->inicioFechamento);
  if (!inf) return std::nullopt;
  const std::string chaveVenda = "CFe" + venda.chave;
  const auto chCanc =
      ValorAtributo(AtributosElemento(documento, *inf, "infCFe"), "chCanc");
  if (chCanc && *chCanc != chaveVenda) return std::nullopt;
  const std::string_view corpo = documento.substr(
      inf->fimAbertura, inf->inicioFechamento - inf->fimAbertura);

  CFeAutorizado r;
  std::mt19937 local;
  std::mt19937& aleatorio = dados.aleatorio ? *dados.aleatorio : local;
  const CarimboEmissao carimbo =
      CarimbaEmissao(dados, venda.chave.substr(6, 14), aleatorio);
  const DataHora& quando = carimbo.quando;
  r.timeStamp = quando.timeStamp;
  r.total = venda.total;
  r.cpfCnpj = venda.cpfCnpj;
  r.chave = carimbo.chave;
  r.assinaturaQrCode = carimbo.assinaturaQrCode;

  // ide: the device's fields, the sale's emission date and time, then what
  // the host sent (CNPJ, signAC, numeroCaixa) with the QR-code signature.
  std::string ide = ElementoOu(corpo, "ide", "<ide></ide>");
  const std::string cabecalho = CabecalhoIde(
      r.chave, venda.timeStamp.substr(0, 8), venda.timeStamp.substr(8));
  CompletaIde(ide, cabecalho,
              MontaElemento("assinaturaQRCODE", r.assinaturaQrCode));

  r.xml.append(documento.substr(0, inf->inicio));
  r.xml.append("<infCFe Id=\"CFe" + r.chave + "\" chCanc=\"" + chaveVenda +
               "\" versao=\"" + kVersaoLayout + "\">");
  r.xml.append(MontaElemento("dEmi", quando.data));
  r.xml.append(MontaElemento("hEmi", quando.hora));
  r.xml.append(ide);
  r.xml.append(ElementoOu(venda.xml, "emit", "<emit/>"));
  r.xml.append(ElementoOu(venda.xml, "dest", "<dest/>"));
  r.xml.append("<total>" + MontaElemento("vCFe", venda.total) + "</total>");
  r.xml.append(ElementoOu(corpo, "infAdic", ""));
  r.xml.append("</infCFe>");
  r.xml.append(documento.substr(inf->fim, canc->inicioFechamento - inf->fim));
  r.xml.append(AssinaturaXml("CFe" + r.chave, aleatorio));
  r.xml.append(documento.substr(canc->inicioFechamento));
  return r;
}

}  // namespace satsim
