// Every reply the device gives, counted as a host counts it: the text the
// library hands over, split on '|', against the published layout.
#include <gtest/gtest.h>

#include <functional>

#include "certificado_teste.h"
#include "sat_teste.h"

namespace satsim {
namespace {

using satsim_teste::Bytes;
using satsim_teste::Campos;
using satsim_teste::CancelamentoExemplo;
using satsim_teste::ParaBytes;
using satsim_teste::PedidoVenda;
using satsim_teste::SatDeTeste;
using satsim_teste::VendaExemplo;

// Runs what comes first and gives the request whose reply is counted.
using Prepara = std::function<Bytes(SatDeTeste&)>;

// Runs one request per table row against a fresh simulated device and checks the shape of the
// reply: how many fields, which session, which result code. A row's configura edits the
// configuration before the device exists; its prepara then plays any earlier requests on that same
// device and returns the bytes of the request under test. The parameterised test body sends those
// bytes and compares fields 1 and 2 and the count with the row. Requests under test carry session
// 000009, so a row expecting another session is one where the device hands back an earlier reply.
struct CasoLayout {
  std::string nome;
  std::function<void(ConfiguracaoDispositivo&)> configura;
  Prepara prepara;
  // Empty fields count too: a successful TesteFimAFim has 9 even though its fields 4 and 5 hold
  // nothing.
  size_t campos;
  std::string resultado;          // field 2
  // Rows that fetch an earlier reply override it, because such a reply keeps the session it was
  // first given under. SessaoAtivacao asks for session "4" and expects "000004".
  std::string sessao = "000009";  // field 1
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CasoLayout. Without it a failing row would be printed as a dump of the struct's bytes.
void PrintTo(const CasoLayout& c, std::ostream* os) { *os << c.nome; }

// Changes nothing: the rows rely on the default configuration being an activated device whose
// activation code is 12345678. If that default changed, nearly every row using kAtivo would need a
// new code.
const auto kAtivo = [](ConfiguracaoDispositivo&) {};
const auto kNaoAtivado = [](ConfiguracaoDispositivo& c) {
  c.estado = EstadoDispositivo::naoAtivado;
};
const auto kBloqueado = [](ConfiguracaoDispositivo& c) {
  c.estado = EstadoDispositivo::bloqueado;
};

// The text is captured by value because the returned function is stored in the table and runs long
// after this call has ended.
Prepara Pedido(std::string texto) {
  return [texto](SatDeTeste&) { return ParaBytes(texto); };
}

// The requests in `antes` go in order to the device that will get the final one, and their replies
// are dropped. A preparation that is refused therefore shows up only through the final reply.
Prepara Depois(std::vector<std::string> antes, std::string texto) {
  return [antes, texto](SatDeTeste& s) {
    for (const std::string& a : antes) s.Envia(a);
    return ParaBytes(texto);
  };
}

// An empty `xml` stands for the sample sale, so this helper cannot send an empty document.
// VendaGrandeDemais passes 1600 * 1024 = 1638400 letters inside the two tags to get 06005.
Prepara Venda(std::string codigo = "12345678", std::string xml = "") {
  return [codigo, xml](SatDeTeste&) {
    return PedidoVenda("000009", codigo, xml.empty() ? VendaExemplo() : xml);
  };
}

// Sells first (session 000001), waits `segundos`, then runs the other
// requests; `texto` builds the last one from the sale's chaveConsulta.
Prepara DepoisDaVenda(std::function<std::string(const std::string&)> texto,
                      std::vector<std::string> antes = {},
                      satsim::Instante segundos = 0) {
  return [texto, antes, segundos](SatDeTeste& s) {
    // The sale has its own session, 000001, so that a later query can tell its reply from the one
    // to request 000009.
    const auto venda = s.Vende("000001");
    // An EXPECT and not an ASSERT, since ASSERT returns without a value and this lambda has to
    // return the request.
    EXPECT_EQ(venda.size(), 12u);
    // The clock moves after the sale and before anything else, so the wait counts as the age of
    // the sale. CancelaForaDoPrazo waits 30 * 60 + 1 = 1801 seconds, one second past half an hour,
    // and expects 07007.
    s.Avanca(segundos);
    for (const std::string& a : antes) s.Envia(a);
    // A refused sale has 6 fields, so index 8 would be out of range; the request is then built
    // with an empty key and the row fails by its result code instead of crashing.
    return ParaBytes(texto(venda.size() > 8 ? venda[8] : ""));
  };
}

// The key goes in twice, as a parameter and inside the document, so the two agree even when the
// key is a made-up one. The text opens with a six-digit session, which some rows cut off with
// substr(6).
std::string Cancela(const std::string& chave,
                    const std::string& codigo = "12345678") {
  return "000009|CancelarUltimaVenda|" + codigo + "|" + chave + "|" +
         CancelamentoExemplo(chave);
}

const std::string kRede = satsim_teste::RedeIpFixo();
// Long enough and plain enough for the Assinatura row to be accepted with 13000;
// AssinaturaForaDoPadrao sends a short text with byte 0xE3 in its place and gets 13003.
const std::string kAssinatura(344, 'A');
// Two 14-digit CNPJs joined without a separator, 16716114000172 and then 08723218000186.
// AssinaturaCnpjs sends "123" in this position and expects 13004.
const std::string kCnpjs = "1671611400017208723218000186";

// A new row needs a unique name of letters, digits or underscores, because it becomes part of the
// GoogleTest name. The count often depends on the outcome as well as the command: a sale has 12
// fields when authorised and 6 when refused, a status 28 or 5. An unknown command gets 99999,
// while TrocarCodigoDeAtivacao, without the final SAT, is still answered with that command's own
// 18099.
std::vector<CasoLayout> Casos() {
  return {
      // AtivarSAT
      {"Ativa", kNaoAtivado,
       Pedido("000009|AtivarSAT|1|novo-codigo|08723218000186|35"), 6, "04000"},
      {"AtivaIcpBrasil", kNaoAtivado,
       Pedido("000009|AtivarSAT|2|novo-codigo|08723218000186|35"), 6, "04006"},
      {"AtivaJaAtivo", kAtivo,
       Pedido("000009|AtivarSAT|1|novo-codigo|08723218000186|35"), 5, "04003"},
      {"AtivaCnpjInvalido", kNaoAtivado,
       Pedido("000009|AtivarSAT|1|novo-codigo|0872321800018|35"), 5, "04002"},
      {"AtivaTipoInvalido", kNaoAtivado,
       Pedido("000009|AtivarSAT|3|novo-codigo|08723218000186|35"), 5, "04099"},
      {"AtivaUfInvalida", kNaoAtivado,
       Pedido("000009|AtivarSAT|1|novo-codigo|08723218000186|99"), 5, "04099"},
      {"AtivaSemCampos", kNaoAtivado, Pedido("000009|AtivarSAT|1|novo-codigo"),
       5, "04099"},
      // ComunicarCertificadoICPBRASIL
      {"Certificado", kAtivo,
       Pedido("000009|ComunicarCertificadoICPBRASIL|12345678|" +
              std::string(kCertificadoTeste)),
       5, "05000"},
      {"CertificadoAposAtivacaoIcp", kNaoAtivado,
       Depois({"000001|AtivarSAT|2|novo-codigo|08723218000186|35"},
              "000009|ComunicarCertificadoICPBRASIL|novo-codigo|" +
                  std::string(kCertificadoTeste)),
       5, "05000"},
      {"CertificadoQueNaoEDer", kAtivo,
       Pedido("000009|ComunicarCertificadoICPBRASIL|12345678|MIIB"), 5,
       "05002"},
      {"CertificadoCodigoErrado", kAtivo,
       Pedido("000009|ComunicarCertificadoICPBRASIL|errado|MIIB"), 5, "05001"},
      {"CertificadoNaoAtivado", kNaoAtivado,
       Pedido("000009|ComunicarCertificadoICPBRASIL|12345678|MIIB"), 5,
       "05001"},
      {"CertificadoVazio", kAtivo,
       Pedido("000009|ComunicarCertificadoICPBRASIL|12345678|"), 5, "05002"},
      // EnviarDadosVenda
      {"Venda", kAtivo, Venda(), 12, "06000"},
      {"VendaCodigoErrado", kAtivo, Venda("errado"), 6, "06001"},
      {"VendaNaoAtivado", kNaoAtivado, Venda(), 6, "06002"},
      {"VendaGrandeDemais", kAtivo,
       Venda("12345678", "<CFe><infCFe>" + std::string(1600 * 1024, 'a') +
                             "</infCFe></CFe>"),
       6, "06005"},
      {"VendaBloqueado", kBloqueado, Venda(), 6, "06006"},
      {"VendaIlegivel", kAtivo, Venda("12345678", "nada"), 6, "06010"},
      // CancelarUltimaVenda
      {"Cancela", kAtivo, DepoisDaVenda([](auto& k) { return Cancela(k); }), 12,
       "07000"},
      {"CancelaCodigoErrado", kAtivo,
       DepoisDaVenda([](auto& k) { return Cancela(k, "errado"); }), 6, "07001"},
      {"CancelaNaoAtivado", kNaoAtivado,
       Pedido(Cancela("CFe" + std::string(44, '1'))), 6, "07001"},
      {"CancelaChaveErrada", kAtivo, DepoisDaVenda([](auto&) {
         // The sale's real key is ignored. As the invented one is also in the document, the
         // mismatch is with the last sale and not between parameter and document.
         return Cancela("CFe" + std::string(44, '1'));
       }),
       6, "07002"},
      {"CancelaSemVenda", kAtivo, Pedido(Cancela("CFe" + std::string(44, '1'))),
       6, "07002"},
      {"CancelaSegunda", kAtivo,
       [](SatDeTeste& s) {
         // Written out because DepoisDaVenda takes its earlier requests as fixed texts, and here
         // the first cancellation needs the key of the sale. The at() call throws if the sale was
         // refused, which fails the row.
         const auto venda = s.Vende("000001");
         // This request and the next are identical, session 000009 included. The second is still
         // judged anew and refused with 07002, not answered with a copy of the first reply.
         s.Envia(Cancela(venda.at(8)));
         return ParaBytes(Cancela(venda.at(8)));
       },
       6, "07002"},
      {"CancelaBloqueado", kAtivo,
       DepoisDaVenda([](auto& k) { return Cancela(k); },
                     {"000002|BloquearSAT|12345678"}),
       6, "07003"},
      {"CancelaForaDoPrazo", kAtivo,
       DepoisDaVenda([](auto& k) { return Cancela(k); }, {}, 30 * 60 + 1), 6,
       "07007"},
      {"CancelaDocumentoIlegivel", kAtivo, DepoisDaVenda([](auto& k) {
         // Key and activation code are both right, so the 07007 can come only from the document,
         // which lacks everything a cancellation needs.
         return "000009|CancelarUltimaVenda|12345678|" + k + "|<CFe/>";
       }),
       6, "07007"},
      // ConsultarSAT
      {"ConsultarSAT", kAtivo, Pedido("000009|ConsultarSAT"), 5, "08000"},
      {"ConsultarSATNaoAtivado", kNaoAtivado, Pedido("000009|ConsultarSAT"), 5,
       "08000"},
      // TesteFimAFim
      {"Teste", kAtivo,
       Pedido("000009|TesteFimAFim|12345678|" + VendaExemplo()), 9, "09000"},
      {"TesteCodigoErrado", kAtivo,
       Pedido("000009|TesteFimAFim|errado|" + VendaExemplo()), 5, "09001"},
      {"TesteNaoAtivado", kNaoAtivado,
       Pedido("000009|TesteFimAFim|12345678|" + VendaExemplo()), 5, "09002"},
      {"TesteIlegivel", kAtivo, Pedido("000009|TesteFimAFim|12345678|nada"), 5,
       "09099"},
      // ConsultarStatusOperacional
      {"Status", kAtivo, Pedido("000009|ConsultarStatusOperacional|12345678"),
       28, "10000"},
      {"StatusDepoisDaVenda", kAtivo, DepoisDaVenda([](auto&) {
         // The key is not needed here; the row shows that having a sale on record leaves the
         // status at 28 fields.
         return "000009|ConsultarStatusOperacional|12345678";
       }),
       28, "10000"},
      {"StatusRedeFixa", kAtivo,
       Depois({"000001|ConfigurarInterfaceDeRede|12345678|" + kRede},
              "000009|ConsultarStatusOperacional|12345678"),
       28, "10000"},
      {"StatusNaoAtivado", kNaoAtivado,
       Pedido("000009|ConsultarStatusOperacional|qualquer"), 28, "10000"},
      {"StatusBloqueado", kBloqueado,
       Pedido("000009|ConsultarStatusOperacional|12345678"), 28, "10000"},
      {"StatusSemSerie",
       [](ConfiguracaoDispositivo& c) { c.status = ModoStatus::semSerie; },
       Pedido("000009|ConsultarStatusOperacional|12345678"), 28, "10000"},
      {"StatusCodigoErrado", kAtivo,
       Pedido("000009|ConsultarStatusOperacional|errado"), 5, "10001"},
      {"StatusFalhaConfigurada",
       [](ConfiguracaoDispositivo& c) {
         // In this mode the code set on the next line becomes field 2 of the reply, even though
         // the request carries the right activation code. The reply also shrinks from 28 fields to
         // 5.
         c.status = ModoStatus::erro;
         c.codigoStatus = "10098";
       },
       Pedido("000009|ConsultarStatusOperacional|12345678"), 5, "10098"},
      // ConsultarNumeroSessao
      {"SessaoConsulta", kAtivo,
       Depois({"000004|ConsultarSAT"},
              "000009|ConsultarNumeroSessao|12345678|000004"),
       5, "08000", "000004"},
      {"SessaoStatus", kAtivo,
       Depois({"000004|ConsultarStatusOperacional|12345678"},
              "000009|ConsultarNumeroSessao|12345678|000004"),
       28, "10000", "000004"},
      {"SessaoVenda", kAtivo, DepoisDaVenda([](auto&) {
         // The stored reply comes back whole: 12 fields and 06000, with 000001 in front and not
         // the 000009 of this query.
         return "000009|ConsultarNumeroSessao|12345678|000001";
       }),
       12, "06000", "000001"},
      {"SessaoVendaRecusada", kAtivo,
       [](SatDeTeste& s) {
         // Vende takes the activation code as its second argument. The refusal is remembered like
         // a success, so the query finds 06001 with its 6 fields.
         s.Vende("000001", "errado");
         return ParaBytes("000009|ConsultarNumeroSessao|12345678|000001");
       },
       6, "06001", "000001"},
      {"SessaoCancelamento", kAtivo,
       [](SatDeTeste& s) {
         const auto venda = s.Vende("000001");
         // substr(6) drops the "000009" that Cancela writes and leaves the text from its first
         // '|', so the cancellation runs under session 000003. The query that follows can then ask
         // for it by a number different from its own.
         s.Envia("000003" + Cancela(venda.at(8)).substr(6));
         return ParaBytes("000009|ConsultarNumeroSessao|12345678|000003");
       },
       12, "07000", "000003"},
      {"SessaoAtivacao", kNaoAtivado,
       Depois({"000004|AtivarSAT|1|novo|08723218000186|35"},
              "000009|ConsultarNumeroSessao|novo|4"),
       6, "04000", "000004"},
      {"SessaoLogs", kAtivo,
       Depois({"000004|ExtrairLogs|12345678"},
              "000009|ConsultarNumeroSessao|12345678|000004"),
       6, "15000", "000004"},
      {"SessaoDesconhecida", kAtivo,
       Pedido("000009|ConsultarNumeroSessao|12345678|000004"), 5, "11003"},
      {"SessaoNaoNumero", kAtivo,
       Pedido("000009|ConsultarNumeroSessao|12345678|abc"), 5, "11003"},
      {"SessaoCodigoErrado", kAtivo,
       Pedido("000009|ConsultarNumeroSessao|errado|000004"), 5, "11001"},
      {"SessaoNaoAtivado", kNaoAtivado,
       Pedido("000009|ConsultarNumeroSessao|12345678|000004"), 5, "11002"},
      // ConfigurarInterfaceDeRede
      {"Rede", kAtivo,
       Pedido("000009|ConfigurarInterfaceDeRede|12345678|" + kRede), 5,
       "12000"},
      {"RedeDhcp", kAtivo,
       Pedido("000009|ConfigurarInterfaceDeRede|12345678|<config><tipoInter>"
              "ETHE</tipoInter><tipoLan>DHCP</tipoLan></config>"),
       5, "12000"},
      {"RedeNaoAtivado", kNaoAtivado,
       Pedido("000009|ConfigurarInterfaceDeRede|qualquer|" + kRede), 5,
       "12000"},
      {"RedeCodigoErrado", kAtivo,
       Pedido("000009|ConfigurarInterfaceDeRede|errado|" + kRede), 5, "12001"},
      {"RedeSemConfig", kAtivo,
       Pedido("000009|ConfigurarInterfaceDeRede|12345678|<rede/>"), 5, "12002"},
      {"RedeEnderecoRuim", kAtivo,
       Pedido("000009|ConfigurarInterfaceDeRede|12345678|<config><tipoLan>"
              "IPFIX</tipoLan><lanIP>10.0.0.256</lanIP></config>"),
       5, "12002"},
      // AssociarAssinatura
      {"Assinatura", kAtivo,
       Pedido("000009|AssociarAssinatura|12345678|" + kCnpjs + "|" +
              kAssinatura),
       6, "13000"},
      {"AssinaturaCodigoErrado", kAtivo,
       Pedido("000009|AssociarAssinatura|errado|" + kCnpjs + "|" + kAssinatura),
       5, "13001"},
      {"AssinaturaNaoAtivado", kNaoAtivado,
       Pedido("000009|AssociarAssinatura|12345678|" + kCnpjs + "|" +
              kAssinatura),
       5, "13001"},
      {"AssinaturaForaDoPadrao", kAtivo,
       Pedido("000009|AssociarAssinatura|12345678|" + kCnpjs + "|n\xe3o"), 5,
       "13003"},
      {"AssinaturaCnpjs", kAtivo,
       Pedido("000009|AssociarAssinatura|12345678|123|" + kAssinatura), 5,
       "13004"},
      // AtualizarSoftwareSAT
      {"Atualiza", kAtivo, Pedido("000009|AtualizarSoftwareSAT|12345678"), 5,
       "14000"},
      {"AtualizaNaoAtivado", kNaoAtivado,
       Pedido("000009|AtualizarSoftwareSAT|qualquer"), 5, "14000"},
      {"AtualizaCodigoErrado", kAtivo,
       Pedido("000009|AtualizarSoftwareSAT|errado"), 5, "14001"},
      // ExtrairLogs
      {"Logs", kAtivo, Pedido("000009|ExtrairLogs|12345678"), 6, "15000"},
      {"LogsNaoAtivado", kNaoAtivado, Pedido("000009|ExtrairLogs|qualquer"), 6,
       "15000"},
      {"LogsCodigoErrado", kAtivo, Pedido("000009|ExtrairLogs|errado"), 5,
       "15001"},
      // BloquearSAT
      {"Bloqueia", kAtivo, Pedido("000009|BloquearSAT|12345678"), 5, "16000"},
      {"BloqueiaCodigoErrado", kAtivo, Pedido("000009|BloquearSAT|errado"), 5,
       "16001"},
      {"BloqueiaNaoAtivado", kNaoAtivado, Pedido("000009|BloquearSAT|12345678"),
       5, "16001"},
      {"BloqueiaBloqueado", kBloqueado, Pedido("000009|BloquearSAT|12345678"),
       5, "16002"},
      // DesbloquearSAT
      {"Desbloqueia", kBloqueado, Pedido("000009|DesbloquearSAT|12345678"), 5,
       "17000"},
      {"DesbloqueiaCodigoErrado", kBloqueado,
       Pedido("000009|DesbloquearSAT|errado"), 5, "17001"},
      {"DesbloqueiaNaoAtivado", kNaoAtivado,
       Pedido("000009|DesbloquearSAT|12345678"), 5, "17001"},
      {"DesbloqueiaDesbloqueado", kAtivo,
       Pedido("000009|DesbloquearSAT|12345678"), 5, "17002"},
      // TrocarCodigoDeAtivacaoSAT
      {"Troca", kAtivo,
       Pedido("000009|TrocarCodigoDeAtivacaoSAT|12345678|1|novo|novo"), 5,
       "18000"},
      {"TrocaEmergencia",
       [](ConfiguracaoDispositivo& c) { c.codigoEmergencia = "socorro"; },
       Pedido("000009|TrocarCodigoDeAtivacaoSAT|socorro|2|novo|novo"), 5,
       "18000"},
      {"TrocaCodigoErrado", kAtivo,
       Pedido("000009|TrocarCodigoDeAtivacaoSAT|errado|1|novo|novo"), 5,
       "18001"},
      {"TrocaNaoAtivado", kNaoAtivado,
       Pedido("000009|TrocarCodigoDeAtivacaoSAT|12345678|1|novo|novo"), 5,
       "18001"},
      {"TrocaEmergenciaErrada",
       [](ConfiguracaoDispositivo& c) { c.codigoEmergencia = "socorro"; },
       Pedido("000009|TrocarCodigoDeAtivacaoSAT|12345678|2|novo|novo"), 5,
       "18002"},
      {"TrocaSemEmergencia", kAtivo,
       Pedido("000009|TrocarCodigoDeAtivacaoSAT||2|novo|novo"), 5, "18002"},
      {"TrocaConfirmacaoDiferente", kAtivo,
       Pedido("000009|TrocarCodigoDeAtivacaoSAT|12345678|1|novo|nova"), 5,
       "18099"},
      {"TrocaOpcaoInvalida", kAtivo,
       Pedido("000009|TrocarCodigoDeAtivacaoSAT|12345678|3|novo|novo"), 5,
       "18099"},
      // ConsultarUltimaSessaoFiscal
      {"UltimaFiscalVenda", kAtivo,
       DepoisDaVenda(
           [](auto&) { return "000009|ConsultarUltimaSessaoFiscal|12345678"; },
           {"000002|ConsultarSAT"}),
       12, "06000", "000001"},
      {"UltimaFiscalCancelamento", kAtivo,
       [](SatDeTeste& s) {
         // Two fiscal sessions in a row, to show that the later one wins: the reply expected is
         // the cancellation's, 000003, and not the sale's. In UltimaFiscalVenda the ConsultarSAT
         // sent in between does not displace the sale.
         const auto venda = s.Vende("000001");
         s.Envia("000003" + Cancela(venda.at(8)).substr(6));
         return ParaBytes("000009|ConsultarUltimaSessaoFiscal|12345678");
       },
       12, "07000", "000003"},
      {"UltimaFiscalVendaRecusada", kBloqueado,
       [](SatDeTeste& s) {
         // The device is blocked, so this sale is refused with 06006. It still counts as the last
         // fiscal session, unlike UltimaFiscalNenhuma, where nothing was sent and 19003 is
         // expected.
         s.Vende("000001");
         return ParaBytes("000009|ConsultarUltimaSessaoFiscal|12345678");
       },
       6, "06006", "000001"},
      {"UltimaFiscalNenhuma", kAtivo,
       Pedido("000009|ConsultarUltimaSessaoFiscal|12345678"), 5, "19003"},
      {"UltimaFiscalCodigoErrado", kAtivo,
       Pedido("000009|ConsultarUltimaSessaoFiscal|errado"), 5, "19001"},
      {"UltimaFiscalNaoAtivado", kNaoAtivado,
       Pedido("000009|ConsultarUltimaSessaoFiscal|12345678"), 5, "19002"},
      // Names the device does not serve
      {"ComandoDesconhecido", kAtivo, Pedido("000009|Outro|x"), 5, "99999"},
      {"NomeDaExportacao", kAtivo,
       Pedido("000009|TrocarCodigoDeAtivacao|12345678|1|novo|novo"), 5,
       "18099"},
  };
}

// Holds no state; it exists so that each row runs as a test of its own with its own device.
class Layout : public testing::TestWithParam<CasoLayout> {};

TEST_P(Layout, CamposComoOHostConta) {
  const CasoLayout& c = GetParam();
  ConfiguracaoDispositivo config;
  // Has to run before the device is built, since the configuration is handed over in the
  // constructor.
  c.configura(config);
  SatDeTeste sat(config);
  // The argument is evaluated first, so the preparation has finished on this device before the
  // request goes out.
  const std::string texto = sat.Envia(c.prepara(sat));
  const auto f = Campos(texto);
  // Not fatal, so a wrong count still lets the codes below be compared. The text is cut at 300
  // characters because a reply can carry a whole document in base64.
  EXPECT_EQ(f.size(), c.campos) << texto.substr(0, 300);
  // Fatal, because the next lines read fields 0 and 1.
  ASSERT_GE(f.size(), 2u) << texto;
  EXPECT_EQ(f[0], c.sessao);
  EXPECT_EQ(f[1], c.resultado) << texto.substr(0, 300);
}

// The name function replaces the default numbering, giving tests such as
// Respostas/Layout.CamposComoOHostConta/Venda that can be picked by filter.
INSTANTIATE_TEST_SUITE_P(Respostas, Layout, testing::ValuesIn(Casos()),
                         [](const auto& i) { return i.param.nome; });

// TesteFimAFim's success leaves cod empty, as a device's reply does; its
// refusal carries the rule's code there.
TEST(TesteFimAFim, CodVazioNoSucesso) {
  SatDeTeste sat;
  const auto f = Campos(sat.Envia("000009|TesteFimAFim|12345678|" +
                                  satsim_teste::VendaExemplo()));
  ASSERT_EQ(f.size(), 9u);
  EXPECT_EQ(f[1], "09000");
  EXPECT_EQ(f[2], "Emitido com sucesso");
  // The field is present but empty, which is why success has 9 fields with the code still at index
  // 3.
  EXPECT_EQ(f[3], "");
  EXPECT_EQ(f[4], "");
  // Sent to the same device under a new session. The refusal has 5 fields and keeps the code at
  // the same index, so a host can read it there in both cases.
  const auto r = Campos(sat.Envia("000010|TesteFimAFim|12345678|nada"));
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[3], "1999");
}

}  // namespace
}  // namespace satsim
