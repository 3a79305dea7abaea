// satctl: calls the library's exports from the command line and shows what
// a host sees: the reply's fields by name, CodigoErro's record and the
// decoded document.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ajuda.h"
#include "arquivos.h"
#include "captura_saida.h"
#include "codigos_saida.h"
#include "comandos.h"
#include "diretorio_privado.h"
#include "execucao.h"
#include "formatacao.h"
#include "opcoes.h"
#include "plataforma/plataforma.h"
#include "porta.h"
#include "progresso.h"
#include "satqelmo.h"
#include "segredos.h"
#include "sessao_nova.h"
#include "simulador_embutido.h"
#include "texto.h"

namespace {

using namespace satctl;

// The library's message for a port it could not open.
constexpr char kMensagemFalhaPorta[] =
    "Erro ao tentar abrir a porta de comunicacao!!";

bool g_json = false;  // --json: errors before the command as JSON too

int Erro(const std::string& erro, CodigoSaida saida, bool dicaAjuda) {
  if (g_json) Escreve(Fluxo::saida, FormataErroJson(erro, saida));
  std::string texto = "satctl: " + erro + "\n";
  if (dicaAjuda) texto += "satctl --ajuda mostra os comandos e as opções.\n";
  Escreve(Fluxo::erro, texto);
  return saida;
}

int ErroUso(const std::string& erro) { return Erro(erro, kSaidaUso, true); }

int ErroLocal(const std::string& erro) {
  return Erro(erro, kSaidaLocal, false);
}

void Aviso(const std::string& texto) {
  Escreve(Fluxo::erro, "satctl: " + texto + "\n");
}

// -o after the command: the document into its file. Once the device has done
// the work (a sale is made), nothing of it is lost: a file that cannot be
// written leaves the document in a file of its own in the temporary
// directory, and the exit status says so.
int GravaDocumento(const std::string& caminho, const std::string& documento,
                   const Resultado& r) {
  if (documento.empty()) {
    Aviso("a resposta não trouxe documento; " + caminho + " não foi gravado");
    return r.saida;
  }
  std::string erro;
  if (GravaArquivo(caminho, documento, &erro)) {
    Aviso("documento gravado em " + caminho + " (" +
          std::to_string(documento.size()) + " bytes)");
    return r.saida;
  }
  const auto resgate = GravaArquivoResgate(documento, ".xml");
  Aviso(erro + "\nsatctl: o documento NÃO foi gravado em " + caminho + "; " +
        (resgate ? "está em " + *resgate
                 : "a resposta inteira, com o documento em Base64, está na "
                   "saída padrão"));
  return r.saida == kSaidaSucesso ? kSaidaNaoGravado : r.saida;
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
        o.sim && !o.codigo
            ? std::optional(o.simCodigo)
            : LeSegredo(o.codigo, "SATQELMO_CODIGO", "Código de ativação: ");
    if (!codigo) {
      *erro = "falta o código de ativação (--codigo ou SATQELMO_CODIGO)";
      return false;
    }
    p->codigo = std::move(*codigo);
  }
  if ((c.opcoes & kOpcaoNovoCodigo) != 0) {
    const auto novo = LeSegredo(o.novoCodigo, "SATQELMO_NOVO_CODIGO",
                                "Novo código de ativação: ");
    if (!novo) {
      *erro = "falta o novo código (--novo-codigo ou SATQELMO_NOVO_CODIGO)";
      return false;
    }
    const auto confirmacao = LeSegredo(o.confirmacao, "SATQELMO_CONFIRMACAO",
                                       "Confirme o novo código: ");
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

// Every output path, before anything is sent: a file that cannot be written
// costs nothing then.
bool VerificaSaidas(const Opcoes& o, std::string* erro) {
  return (!o.saidaDocumento || VerificaArquivoSaida(*o.saidaDocumento, erro)) &&
         (!o.log || VerificaArquivoSaida(*o.log, erro));
}

// satctl's version, then the library's as its loaded file gives it.
std::string TextoVersao() {
  std::string texto = "satctl " SATQELMO_VERSAO "\n";
  const std::optional<BibliotecaCarregada> b = Biblioteca();
  if (!b) return texto + "biblioteca: não encontrada no processo\n";
  texto += "biblioteca " +
           (b->versao.empty() ? "de versão desconhecida" : b->versao) + ": " +
           b->caminho + "\n";
  if (!b->descricao.empty()) texto += "  " + b->descricao + "\n";
  return texto;
}

// The reply: under --bruto its bytes as they came, then a line end.
bool EscreveResultado(const Resultado& r, Formato formato) {
  if (formato == Formato::bruto)
    return EscreveBytes(Fluxo::saida, FormataBruto(r)) &&
           Escreve(Fluxo::saida, "\n");
  return Escreve(Fluxo::saida, Formata(r, formato));
}

}  // namespace

int main(int argc, char** argv) {
  PreparaProcesso();
  const std::vector<std::string> argumentos(argv + 1, argv + argc);
  g_json = PedeJson(argumentos);
  Opcoes o;
  std::string erro;
  if (!LeOpcoes(argumentos, &o, &erro)) return ErroUso(erro);
  if (o.codificacao && !DefineCodificacaoSaida(*o.codificacao))
    return ErroUso("--codificacao só existe no Windows (aqui a saída é UTF-8)");
  if (o.versao) {
    Escreve(Fluxo::saida, TextoVersao());
    return kSaidaSucesso;
  }
  if (o.ajuda) {
    Escreve(Fluxo::saida, TextoAjuda());
    return kSaidaSucesso;
  }
  if (o.posicionais.empty()) {
    if (g_json) return ErroUso("falta o comando");
    Escreve(Fluxo::erro, TextoAjuda());
    return kSaidaUso;
  }
  const Resolucao r =
      ResolveComando(o.posicionais[0], o.posicionais.size() - 1, &erro);
  if (r.comando == nullptr) return ErroUso(erro);
  const Comando& c = *r.comando;
  if (!ValidaOpcoes(o, c, &erro)) return ErroUso(erro);
  if (o.sim && !SimuladorDisponivel())
    return ErroUso(
        "--sim só existe no Linux: o simulador embutido precisa de um "
        "pseudo-terminal (aqui, ligue o SAT e dê --porta)");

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
  if (!VerificaSaidas(o, &erro)) return ErroLocal(erro);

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
  if (usaPorta) p.sessao = o.sessao ? *o.sessao : NumeroSessaoNovo();

  std::string documento;
  Resultado resultado = ExecutaComando(c, p, ProgressoNoTerminal(), &documento);
  CloseSerial();
  simulador.reset();

  // The reply first and whole; if standard output cannot take it, into a
  // file of its own.
  if (!EscreveResultado(resultado, o.formato)) {
    const auto resgate = GravaArquivoResgate(resultado.bruto + "\n", ".txt");
    Aviso("a saída padrão não aceitou a resposta; " +
          (resgate ? "ela está em " + *resgate
                   : std::string("ela não pôde ser guardada")));
  }
  Escreve(Fluxo::erro, Latin1ParaUtf8(resultado.saidaBiblioteca));
  if (!resultado.aviso.empty()) Aviso(resultado.aviso);
  if (!o.sim && resultado.temStatus && resultado.codigoErro == 1 &&
      resultado.mensagemErro == kMensagemFalhaPorta)
    Aviso(DescreveFalhaAbertura(porta,
                                UltimaPortaNomeada(resultado.saidaBiblioteca)));
  diretorio.reset();
  if (o.saidaDocumento)
    return GravaDocumento(*o.saidaDocumento, documento, resultado);
  return resultado.saida;
}
