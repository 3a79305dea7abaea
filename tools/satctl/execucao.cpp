#include "execucao.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "progresso.h"
#include "satqelmo.h"

namespace satctl {

namespace {

// While it lives, what the library prints on standard output ("Port: ...
// Serial number: ...") goes to standard error.
class SaidaParaErro {
 public:
  SaidaParaErro() {
    std::fflush(stdout);
    salvo_ = dup(STDOUT_FILENO);
    if (salvo_ >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  ~SaidaParaErro() {
    std::fflush(stdout);
    if (salvo_ < 0) return;
    dup2(salvo_, STDOUT_FILENO);
    close(salvo_);
  }
  SaidaParaErro(const SaidaParaErro&) = delete;
  SaidaParaErro& operator=(const SaidaParaErro&) = delete;

 private:
  int salvo_ = -1;
};

// Runs the export under the live line and the redirection.
template <typename Chamada>
auto Aguarda(const Comando& c, bool progresso, Chamada chamada) {
  LinhaProgresso linha(std::string(c.exportacao), c.limiteSegundos,
                       STDERR_FILENO, progresso);
  SaidaParaErro saida;
  return chamada();
}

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
  std::free(bloco);
  return texto;
}

Resultado Resposta(const Comando& c, const Pedido& p, bool progresso,
                   std::string* documento) {
  Resultado r;
  const char* resposta = Aguarda(c, progresso, [&] { return c.chama(p); });
  r.bruto = resposta != nullptr ? resposta : "";
  LeStatus(&r);
  r.campos = NomeiaCampos(
      r.bruto, c.armazenada ? LayoutsDaRespostaArmazenada(r.bruto, c.familia)
                            : LayoutsDaFamilia(c.familia));
  r.saida = SaidaDaResposta(c, r.bruto, r.codigoErro);
  if (c.documento) {
    // The decoded document ends at its first zero byte (a 2 MiB buffer).
    constexpr std::size_t kTamanhoDecodificado = 2u << 20;
    const char* d = Base64ToAscii();
    documento->assign(d, strnlen(d, kTamanhoDecodificado));
  }
  return r;
}

Resultado MapaPortas(const Comando& c, const Pedido& p, bool progresso) {
  const ExportacoesMapa& e = *ExportacoesMapaPortas();
  char* bloco = Aguarda(c, progresso, [&] { return e.mapa(p.codigo.c_str()); });
  Resultado r;
  r.ehMapa = true;
  r.saida = bloco != nullptr ? kSaidaSucesso : kSaidaDispositivo;
  r.bruto = TomaBloco(bloco);
  r.mapa = LeMapaPortas(r.bruto);
  if (r.saida != kSaidaSucesso)
    r.aviso = "nenhum SAT respondeu com o seu número de série";
  return r;
}

Resultado PortaSat(const Comando& c, const Pedido& p, bool progresso) {
  const ExportacoesMapa& e = *ExportacoesMapaPortas();
  const std::string& serie = p.argumentos[0];
  char* bloco = Aguarda(c, progresso, [&] {
    return e.porta(serie.c_str(), p.sessao, p.codigo.c_str());
  });
  Resultado r;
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
