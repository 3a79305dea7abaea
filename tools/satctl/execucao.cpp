#include "execucao.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "captura_saida.h"
#include "plataforma/plataforma.h"
#include "progresso.h"
#include "satqelmo.h"
#include "texto.h"

namespace satctl {

namespace {

// Runs the export under the live line, with the library's standard-output
// lines caught into r->saidaBiblioteca.
template <typename Chamada>
auto Aguarda(const Comando& c, bool progresso, Resultado* r, Chamada chamada) {
  LinhaProgresso linha(std::string(c.exportacao), c.limiteSegundos,
                       kDescritorErro, progresso);
  CapturaSaida captura;
  auto resposta = chamada();
  r->saidaBiblioteca = captura.Termina();
  return resposta;
}

// ConsultarStatusOperacional's refusal of the activation code.
constexpr std::string_view kCodigoInvalido = "10001";

void LeStatus(Resultado* r) {
  char registro[SATQELMO_TAMANHO_STATUS] = {};
  CodigoErro(registro);
  std::memcpy(&r->codigoErro, registro, sizeof r->codigoErro);
  const char* mensagem = registro + sizeof r->codigoErro;
  r->mensagemErro.assign(
      mensagem, strnlen(mensagem, SATQELMO_TAMANHO_STATUS - sizeof(int32_t)));
  r->temStatus = true;
}

// A block the library allocated for the host, taken and released.
std::string TomaBloco(char* bloco) {
  std::string texto = bloco != nullptr ? bloco : "";
  if (bloco != nullptr) LiberaBlocoBiblioteca(bloco);
  return texto;
}

Resultado Resposta(const Comando& c, const Pedido& p, bool progresso,
                   std::string* documento) {
  Resultado r;
  const char* resposta = Aguarda(c, progresso, &r, [&] { return c.chama(p); });
  r.bruto = resposta != nullptr ? resposta : "";
  LeStatus(&r);
  r.campos = NomeiaCampos(
      r.bruto, c.armazenada ? LayoutsDaRespostaArmazenada(r.bruto, c.familia)
                            : LayoutsDaFamilia(c.familia));
  r.saida = SaidaDaResposta(c, r.bruto, r.codigoErro);
  if (r.saida == kSaidaEmDuvida)
    r.aviso = std::string(c.exportacao == "EnviarDadosVenda"
                              ? "a venda pode ter sido feita"
                              : "o cancelamento pode ter sido feito") +
              ": o pedido foi enviado e a resposta não chegou a tempo. "
              "Consulte 'satctl ultima-sessao' antes de vender de novo.";
  if (c.documento) {
    // The decoded document ends at its first zero byte (a 2 MiB buffer).
    constexpr std::size_t kTamanhoDecodificado = 2u << 20;
    const char* d = Base64ToAscii();
    documento->assign(d, strnlen(d, kTamanhoDecodificado));
  }
  return r;
}

// Why the map came back empty: no SAT in the device tree, or the last SAT
// probed gave no serial number. The map leaves the library at the port it
// probed last, so one more status query there, with the same code, shows
// what that SAT answered: it refused the code, gave another code, or did
// not answer.
std::string PorQueMapaVazio(const std::string& linhas, const Pedido& p) {
  const std::string porta = UltimaPortaNomeada(linhas);
  if (porta.empty())
    return "nenhum SAT na lista de dispositivos (USB 0525:A4A7)";
  CapturaSaida captura;
  const char* t = ConsultarStatusOperacional(p.sessao, p.codigo.c_str());
  const std::string resposta = t != nullptr ? t : "";
  captura.Termina();
  Resultado status;
  LeStatus(&status);
  const std::vector<std::string_view> campos = DivideCampos(resposta);
  const std::string onde = "o SAT em " + porta + ", a última porta sondada, ";
  if (status.codigoErro != 0)
    return onde + "não respondeu (CodigoErro " +
           std::to_string(status.codigoErro) +
           "): " + Latin1ParaUtf8(status.mensagemErro);
  const std::string codigo =
      campos.size() > 1 ? std::string(campos[1]) : std::string();
  const std::string texto =
      campos.size() > 2 ? Latin1ParaUtf8(campos[2]) : std::string();
  if (codigo == kCodigoInvalido)
    return onde + "recusou o código de ativação (" + codigo + ": " + texto +
           ")";
  return onde + "não deu o número de série (" + codigo + ": " + texto + ")";
}

Resultado MapaPortas(const Comando& c, const Pedido& p, bool progresso) {
  const ExportacoesMapa& e = *ExportacoesMapaPortas();
  Resultado r;
  char* bloco =
      Aguarda(c, progresso, &r, [&] { return e.mapa(p.codigo.c_str()); });
  r.ehMapa = true;
  r.saida = bloco != nullptr ? kSaidaSucesso : kSaidaDispositivo;
  r.bruto = TomaBloco(bloco);
  r.mapa = LeMapaPortas(r.bruto);
  if (r.saida != kSaidaSucesso) r.aviso = PorQueMapaVazio(r.saidaBiblioteca, p);
  return r;
}

Resultado PortaSat(const Comando& c, const Pedido& p, bool progresso) {
  const ExportacoesMapa& e = *ExportacoesMapaPortas();
  const std::string& serie = p.argumentos[0];
  Resultado r;
  char* bloco = Aguarda(c, progresso, &r, [&] {
    return e.porta(serie.c_str(), p.sessao, p.codigo.c_str());
  });
  r.saida = bloco != nullptr ? kSaidaSucesso : kSaidaDispositivo;
  r.bruto = TomaBloco(bloco);
  r.campos = {{"numeroSerie", serie}, {"porta", r.bruto}};
  if (r.saida != kSaidaSucesso)
    r.aviso = "nenhum SAT com o número de série " + serie;
  return r;
}

}  // namespace

Resultado ExecutaComando(const Comando& c, const Pedido& p, bool progresso,
                         std::string* documento) {
  switch (c.tipo) {
    case TipoComando::resposta:
      return Resposta(c, p, progresso, documento);
    case TipoComando::mapaPortas:
      return MapaPortas(c, p, progresso);
    case TipoComando::portaSat:
      return PortaSat(c, p, progresso);
    case TipoComando::geraSessao:
      break;
  }
  Resultado r;
  r.bruto = std::to_string(GeraNumeroSessao());
  r.campos = {{"numeroSessao", r.bruto, true}};
  return r;
}

}  // namespace satctl
