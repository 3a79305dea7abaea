#include "sim/documentos/cfe_autorizado.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "sim/documentos/assinatura_digital.h"
#include "sim/documentos/chave_acesso.h"
#include "sim/documentos/data_hora.h"
#include "sim/documentos/xml_simples.h"

namespace satsim {

namespace {

constexpr char kVersaoLayout[] = "0.08";
constexpr char kVersaoSoftware[] = "010000";

// A decimal such as "12.345" scaled by 10^casas; extra decimals are cut.
std::optional<int64_t> LeDecimal(std::string_view t, int casas) {
  int64_t inteiro = 0;
  size_t i = 0;
  bool algum = false;
  for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) {
    if (inteiro > 1'000'000'000) return std::nullopt;
    inteiro = inteiro * 10 + (t[i] - '0');
    algum = true;
  }
  int64_t fracao = 0;
  int lidas = 0;
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]));
         ++i) {
      if (lidas < casas) {
        fracao = fracao * 10 + (t[i] - '0');
        ++lidas;
      }
      algum = true;
    }
  }
  if (!algum || i != t.size()) return std::nullopt;
  for (; lidas < casas; ++lidas) fracao *= 10;
  int64_t escala = 1;
  for (int k = 0; k < casas; ++k) escala *= 10;
  return inteiro * escala + fracao;
}

int64_t ValorEm(std::string_view xml, std::string_view nome, size_t de,
                size_t ate, int casas) {
  const auto t = TextoElemento(xml, nome, de, ate);
  if (!t) return 0;
  return LeDecimal(*t, casas).value_or(0);
}

std::string FormataCentavos(int64_t centavos) {
  if (centavos < 0) centavos = 0;
  char texto[32];
  std::snprintf(texto, sizeof texto, "%lld.%02lld",
                static_cast<long long>(centavos / 100),
                static_cast<long long>(centavos % 100));
  return texto;
}

// vCFe inside total, before vCFeLei12741 when there is one.
void CompletaTotal(std::string& corpo, const std::string& total) {
  const std::string vcfe = MontaElemento("vCFe", total);
  auto tot = AchaElemento(corpo, "total");
  if (!tot || tot->fimAbertura == tot->fim) {
    const std::string novo = "<total>" + vcfe + "</total>";
    if (tot) {
      corpo.replace(tot->inicio, tot->fim - tot->inicio, novo);
      return;
    }
    const auto pgto = AchaElemento(corpo, "pgto");
    corpo.insert(pgto ? pgto->inicio : corpo.size(), novo);
    return;
  }
  if (AchaElemento(corpo, "vCFe", tot->fimAbertura, tot->inicioFechamento))
    return;
  const auto lei = AchaElemento(corpo, "vCFeLei12741", tot->fimAbertura,
                                tot->inicioFechamento);
  corpo.insert(lei ? lei->inicio : tot->inicioFechamento, vcfe);
}

}  // namespace

void CompletaIde(std::string& corpo, const std::string& cabecalho,
                 const std::string& assinatura) {
  auto ide = AchaElemento(corpo, "ide");
  if (!ide || ide->fimAbertura == ide->fim) {
    const std::string novo = "<ide>" + cabecalho + assinatura + "</ide>";
    if (ide)
      corpo.replace(ide->inicio, ide->fim - ide->inicio, novo);
    else
      corpo.insert(0, novo);
    return;
  }
  const auto sign =
      AchaElemento(corpo, "signAC", ide->fimAbertura, ide->inicioFechamento);
  corpo.insert(sign ? sign->fim : ide->inicioFechamento, assinatura);
  corpo.insert(ide->fimAbertura, cabecalho);
}

int64_t TotalVendaCentavos(std::string_view inf) {
  int64_t total = 0;
  for (auto det = AchaElemento(inf, "det"); det;
       det = AchaElemento(inf, "det", det->fim)) {
    const auto prod =
        AchaElemento(inf, "prod", det->fimAbertura, det->inicioFechamento);
    if (!prod) continue;
    const size_t de = prod->fimAbertura;
    const size_t ate = prod->inicioFechamento;
    const int64_t quantidade = ValorEm(inf, "qCom", de, ate, 4);
    const int64_t unitario = ValorEm(inf, "vUnCom", de, ate, 3);
    total += static_cast<int64_t>(
        (static_cast<__int128>(quantidade) * unitario + 50'000) / 100'000);
    total -= ValorEm(inf, "vDesc", de, ate, 2);
    total += ValorEm(inf, "vOutro", de, ate, 2);
  }
  if (const auto tot = AchaElemento(inf, "total")) {
    total -=
        ValorEm(inf, "vDescSubtot", tot->fimAbertura, tot->inicioFechamento, 2);
    total += ValorEm(inf, "vAcresSubtot", tot->fimAbertura,
                     tot->inicioFechamento, 2);
  }
  return total;
}

CarimboEmissao CarimbaEmissao(const DadosEmissao& dados,
                              const std::string& cnpjEmitente,
                              std::mt19937& aleatorio) {
  CarimboEmissao c;
  c.quando = FormataDataHora(dados.instante);
  ComposicaoChave comp;
  comp.codigoUf = dados.codigoUf;
  comp.anoMes = c.quando.anoMes;
  comp.cnpj = cnpjEmitente;
  comp.numeroSerie = dados.numeroSerie;
  comp.numeroCFe = dados.numeroCFe;
  comp.codigoNumerico = dados.codigoNumerico;
  c.chave = MontaChaveAcesso(comp);
  c.assinaturaQrCode = BytesAleatoriosBase64(aleatorio, 256);
  return c;
}

std::string CabecalhoIde(const std::string& chave, const std::string& dEmi,
                         const std::string& hEmi) {
  return MontaElemento("cUF", chave.substr(0, 2)) +
         MontaElemento("cNF", chave.substr(37, 6)) +
         MontaElemento("mod", "59") +
         MontaElemento("nserieSAT", chave.substr(22, 9)) +
         MontaElemento("nCFe", chave.substr(31, 6)) +
         MontaElemento("dEmi", dEmi) + MontaElemento("hEmi", hEmi) +
         MontaElemento("cDV", chave.substr(43, 1));
}

std::optional<CFeAutorizado> AutorizaCFe(std::string_view venda,
                                         const DadosEmissao& dados) {
  const auto cfe = AchaElemento(venda, "CFe");
  if (!cfe) return std::nullopt;
  const auto inf =
      AchaElemento(venda, "infCFe", cfe->fimAbertura, cfe->inicioFechamento);
  if (!inf || inf->fimAbertura == inf->fim) return std::nullopt;
  const std::string_view corpoVenda =
      venda.substr(inf->fimAbertura, inf->inicioFechamento - inf->fimAbertura);

  CFeAutorizado r;
  std::string cnpjEmitente;
  if (const auto emit = AchaElemento(corpoVenda, "emit"))
    cnpjEmitente = TextoElemento(corpoVenda, "CNPJ", emit->fimAbertura,
                                 emit->inicioFechamento)
                       .value_or("");
  if (const auto dest = AchaElemento(corpoVenda, "dest")) {
    auto doc = TextoElemento(corpoVenda, "CPF", dest->fimAbertura,
                             dest->inicioFechamento);
    if (!doc)
      doc = TextoElemento(corpoVenda, "CNPJ", dest->fimAbertura,
                          dest->inicioFechamento);
    r.cpfCnpj = doc.value_or("");
  }
  r.total = FormataCentavos(TotalVendaCentavos(corpoVenda));

  std::mt19937 local;
  std::mt19937& aleatorio = dados.aleatorio ? *dados.aleatorio : local;
  const CarimboEmissao carimbo = CarimbaEmissao(dados, cnpjEmitente, aleatorio);
  r.timeStamp = carimbo.quando.timeStamp;
  r.chave = carimbo.chave;
  r.assinaturaQrCode = carimbo.assinaturaQrCode;

  const std::string cabecalhoIde =
      CabecalhoIde(r.chave, carimbo.quando.data, carimbo.quando.hora) +
      MontaElemento("tpAmb", "2");
  std::string corpo(corpoVenda);
  CompletaTotal(corpo, r.total);
  CompletaIde(corpo, cabecalhoIde,
              MontaElemento("assinaturaQRCODE", r.assinaturaQrCode));

  const std::string atributos = AtributosElemento(venda, *inf, "infCFe");
  r.xml.append(venda.substr(0, inf->inicio));
  r.xml.append("<infCFe Id=\"CFe" + r.chave + "\" versao=\"" + kVersaoLayout +
               "\"");
  if (!atributos.empty()) r.xml.append(" " + atributos);
  r.xml.append(std::string(" versaoSB=\"") + kVersaoSoftware + "\">");
  r.xml.append(corpo);
  r.xml.append(venda.substr(inf->inicioFechamento,
                            cfe->inicioFechamento - inf->inicioFechamento));
  r.xml.append(AssinaturaXml("CFe" + r.chave, aleatorio));
  r.xml.append(venda.substr(cfe->inicioFechamento));
  return r;
}

}  // namespace satsim
