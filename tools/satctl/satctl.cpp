// satctl: calls the library's exports from the command line and shows what
// a host sees: the reply's fields by name, CodigoErro's record and the
// decoded document.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ajuda.h"
#include "arquivos.h"
#include "codigos_saida.h"
#include "comandos.h"
#include "diretorio_privado.h"
#include "execucao.h"
#include "formatacao.h"
#include "opcoes.h"
#include "porta.h"
#include "progresso.h"
#include "satqelmo.h"
#include "segredos.h"
#include "simulador_embutido.h"

namespace {

using namespace satctl;

int ErroUso(const std::string& erro) {
  std::fprintf(stderr,
               "satctl: %s\nsatctl --ajuda mostra os comandos e as "
               "opções.\n",
               erro.c_str());
  return kSaidaUso;
}

int ErroLocal(const std::string& erro) {
  std::fprintf(stderr, "satctl: %s\n", erro.c_str());
  return kSaidaLocal;
}

// The positional arguments as the call takes them: file contents read, the
// session number parsed, the older spellings' activation code taken out.
bool PreparaPedido(const Comando& c, bool codigoPosicional,
                   std::vector<std::string> argumentos, Pedido* p,
                   std::string* erro) {
  if (codigoPosicional) {
    p->codigo = argumentos.front();
    argumentos.erase(argumentos.begin());
  }
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    if ((c.arquivos & (1u << i)) != 0) {
      std::string conteudo;
      if (!LeArquivoEntrada(argumentos[i], &conteudo, erro)) return false;
      argumentos[i] = std::move(conteudo);
    }
  }
  if (c.numeroSessao &&
      !LeNumeroSessao(argumentos.front(), &p->sessaoConsultada)) {
    *erro = "número de sessão inválido (0 a 999999): " + argumentos.front();
    return false;
  }
  p->argumentos = std::move(argumentos);
  return true;
}

// The activation code and, for trocar-codigo, the new code and its
// confirmation.
bool LeCodigos(const Comando& c, const Opcoes& o, bool codigoPosicional,
               Pedido* p, std::string* erro) {
  if (c.precisaCodigo && !codigoPosicional) {
    std::optional<std::string> codigo =
        o.sim && !o.codigo ? std::optional(o.simCodigo)
                           : LeSegredo(o.codigo, "SATQELMO_CODIGO",
                                       "Código de ativação: ", STDIN_FILENO);
    if (!codigo) {
      *erro = "falta o código de ativação (--codigo ou SATQELMO_CODIGO)";
      return false;
    }
    p->codigo = std::move(*codigo);
  }
  if ((c.opcoes & kOpcaoNovoCodigo) != 0) {
    const auto novo = LeSegredo(o.novoCodigo, "SATQELMO_NOVO_CODIGO",
                                "Novo código de ativação: ", STDIN_FILENO);
    if (!novo) {
      *erro = "falta o novo código (--novo-codigo ou SATQELMO_NOVO_CODIGO)";
      return false;
    }
    const auto confirmacao =
        LeSegredo(o.confirmacao, "SATQELMO_CONFIRMACAO",
                  "Confirme o novo código: ", STDIN_FILENO);
    if (!confirmacao) {
      *erro =
          "falta a confirmação do novo código (--confirmacao ou "
          "SATQELMO_CONFIRMACAO)";
      return false;
    }
    p->novoCodigo = *novo;
    p->confirmacao = *confirmacao;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> argumentos(argv + 1, argv + argc);
  Opcoes o;
  std::string erro;
  if (!LeOpcoes(argumentos, &o, &erro)) return ErroUso(erro);
  if (o.ajuda) {
    std::fputs(TextoAjuda().c_str(), stdout);
    return kSaidaSucesso;
  }
  if (o.posicionais.empty()) {
    std::fputs(TextoAjuda().c_str(), stderr);
    return kSaidaUso;
  }
  const Resolucao r =
      ResolveComando(o.posicionais[0], o.posicionais.size() - 1, &erro);
  if (r.comando == nullptr) return ErroUso(erro);
  const Comando& c = *r.comando;
  if (!ValidaOpcoes(o, c, &erro)) return ErroUso(erro);

  Pedido p;
  p.tipo = o.tipo;
  p.cnpj = o.cnpj;
  p.uf = o.uf;
  p.assinatura = o.assinatura;
  p.opcao = o.opcao;
  Porta porta;
  if (!PreparaPedido(c, r.codigoPosicional,
                     {o.posicionais.begin() + 1, o.posicionais.end()}, &p,
                     &erro) ||
      !LePorta(o.porta, DiretorioDispositivos(), &porta, &erro) ||
      !LeCodigos(c, o, r.codigoPosicional, &p, &erro))
    return ErroUso(erro);

  // The port, before the library's first use.
  const bool usaPorta = c.tipo != TipoComando::geraSessao;
  std::unique_ptr<DiretorioPrivado> diretorio;
  std::unique_ptr<SimuladorEmbutido> simulador;
  if (usaPorta && (o.sim || porta.tipo == Porta::Tipo::dispositivo)) {
    diretorio = DiretorioPrivado::Cria(&erro);
    if (diretorio == nullptr) return ErroLocal(erro);
  }
  if (usaPorta && o.sim) {
    simulador = SimuladorEmbutido::Inicia(
        {o.simSerie, o.simCodigo, o.simEstado}, *diretorio, &erro);
    if (simulador == nullptr)
      return ErroLocal("o simulador não iniciou: " + erro);
    AbreSerialSAT(SimuladorEmbutido::kPorta, 0, 0, 0, 0);
  } else if (usaPorta && !NomeiaPorta(porta, diretorio.get(), &erro)) {
    return ErroLocal(erro);
  }
  if (o.log) ArquivoLog(o.log->c_str());
  if (usaPorta) p.sessao = o.sessao ? *o.sessao : GeraNumeroSessao();

  std::string documento;
  Resultado resultado = ExecutaComando(c, p, ProgressoNoTerminal(), &documento);
  CloseSerial();
  simulador.reset();
  diretorio.reset();

  std::fputs(Formata(resultado, o.formato).c_str(), stdout);
  std::fflush(stdout);
  if (!resultado.aviso.empty())
    std::fprintf(stderr, "satctl: %s\n", resultado.aviso.c_str());
  if (o.saidaDocumento) {
    if (documento.empty()) {
      std::fprintf(stderr,
                   "satctl: a resposta não trouxe documento; %s não foi "
                   "gravado\n",
                   o.saidaDocumento->c_str());
    } else if (!GravaArquivo(*o.saidaDocumento, documento, &erro)) {
      return ErroLocal(erro);
    } else {
      std::fprintf(stderr, "satctl: documento gravado em %s (%zu bytes)\n",
                   o.saidaDocumento->c_str(), documento.size());
    }
  }
  return resultado.saida;
}
