/*
 * Holds the constant table that drives satctl's subcommands and finds the entry for what the user
 * typed. Each entry pairs data, such as argument counts, accepted options and result family, with
 * a small function that unpacks a Pedido into the library call; the port and session-number
 * entries have no such function and are told apart by tipo. A name is resolved against the table
 * first and the older spellings second, and entries whose exports the library lacks are hidden
 * from both lookup and listing.
 */
#include "comandos.h"

#include <array>

#include "mapa_portas.h"
#include "satqelmo.h"

namespace satctl {

namespace {

using T = TipoComando;

// Does no bounds check: p.argumentos must already hold more than i entries, as the entry's
// numeroArgumentos promises. The pointer is good only while p is alive and unchanged.
const char* Arg(const Pedido& p, std::size_t i) {
  return p.argumentos[i].c_str();
}

// In the help's order. The time limits are the exports' own, for the live
// line; portas and porta have none of their own (one status query per SAT).
const std::array kComandos = {
    Comando{.nome = "consultar",
            .exportacao = "ConsultarSAT",
            .familia = 8,
            .limiteSegundos = 2,
            .precisaCodigo = false,
            .chama = [](const Pedido& p) { return ConsultarSAT(p.sessao); },
            .descricao = "se o SAT está em operação"},
    Comando{.nome = "status",
            .exportacao = "ConsultarStatusOperacional",
            .familia = 10,
            .limiteSegundos = 2,
            .chama =
                [](const Pedido& p) {
                  // precisaCodigo is left at its default of true here, so p.codigo is expected to
                  // be filled.
                  return ConsultarStatusOperacional(p.sessao, p.codigo.c_str());
                },
            .descricao = "o estado operacional (28 campos)"},
    Comando{.nome = "ativar",
            .exportacao = "AtivarSAT",
            .familia = 4,
            .limiteSegundos = 300,
            .opcoes = kOpcaoTipo | kOpcaoCnpj | kOpcaoUf,
            .exigidas = kOpcaoCnpj,
            .digitosCnpj = 14,
            .chama =
                [](const Pedido& p) {
                  // Only --cnpj is in exigidas; without the other two options, Pedido's defaults
                  // of tipo 1 and uf 35 are what gets sent.
                  return AtivarSAT(p.sessao, p.tipo, p.codigo.c_str(),
                                   p.cnpj.c_str(), p.uf);
                },
            .descricao = "ativa o SAT (--cnpj; --tipo, --uf)"},
    Comando{.nome = "associar",
            .exportacao = "AssociarAssinatura",
            .familia = 13,
            .limiteSegundos = 900,
            .opcoes = kOpcaoCnpj | kOpcaoAssinatura,
            .exigidas = kOpcaoCnpj | kOpcaoAssinatura,
            .digitosCnpj = 28,
            .chama =
                [](const Pedido& p) {
                  // This entry asks for 28 CNPJ digits, twice what ativar takes, which is why the
                  // length is kept per command.
                  return AssociarAssinatura(p.sessao, p.codigo.c_str(),
                                            p.cnpj.c_str(),
                                            p.assinatura.c_str());
                },
            .descricao = "associa a assinatura do AC (--cnpj, --assinatura)"},
    Comando{
        .nome = "venda",
        .exportacao = "EnviarDadosVenda",
        .sinopse = "ARQUIVO",
        .numeroArgumentos = 1,
        .arquivos = 1u,
        .familia = 6,
        .limiteSegundos = 8,
        .opcoes = kOpcaoDocumento,
        .documento = true,
        .chama =
            [](const Pedido& p) {
              // arquivos is 1u, so bit 0 marks argument 0 as a file and Arg gives the XML itself,
              // not its path.
              return EnviarDadosVenda(p.sessao, p.codigo.c_str(), Arg(p, 0));
            },
        .descricao = "envia a venda (XML do CF-e); -o grava o CF-e autorizado"},
    Comando{.nome = "cancelar",
            .exportacao = "CancelarUltimaVenda",
            .sinopse = "CHAVE ARQUIVO",
            .numeroArgumentos = 2,
            .arquivos = 2u,
            .familia = 7,
            .limiteSegundos = 10,
            .opcoes = kOpcaoDocumento,
            .documento = true,
            .chama =
                [](const Pedido& p) {
                  // arquivos is 2u, which is bit 1 alone: argument 0 is passed as typed, while
                  // argument 1 has been replaced by the file's contents.
                  return CancelarUltimaVenda(p.sessao, p.codigo.c_str(),
                                             Arg(p, 0), Arg(p, 1));
                },
            .descricao = "cancela a última venda; -o grava o CFeCanc"},
    Comando{.nome = "logs",
            .exportacao = "ExtrairLogs",
            .familia = 15,
            .limiteSegundos = 20,
            .opcoes = kOpcaoDocumento,
            .documento = true,
            .chama =
                [](const Pedido& p) {
                  return ExtrairLogs(p.sessao, p.codigo.c_str());
                },
            .descricao = "extrai o log do SAT; -o grava o log"},
    Comando{.nome = "bloquear",
            .exportacao = "BloquearSAT",
            .familia = 16,
            .limiteSegundos = 300,
            .chama =
                [](const Pedido& p) {
                  return BloquearSAT(p.sessao, p.codigo.c_str());
                },
            .descricao = "bloqueia o SAT"},
    Comando{.nome = "desbloquear",
            .exportacao = "DesbloquearSAT",
            .familia = 17,
            .limiteSegundos = 20,
            .chama =
                [](const Pedido& p) {
                  return DesbloquearSAT(p.sessao, p.codigo.c_str());
                },
            .descricao = "desbloqueia o SAT"},
    Comando{.nome = "rede",
            .exportacao = "ConfigurarInterfaceDeRede",
            .sinopse = "ARQUIVO",
            .numeroArgumentos = 1,
            .arquivos = 1u,
            .familia = 12,
            .limiteSegundos = 20,
            .chama =
                [](const Pedido& p) {
                  return ConfigurarInterfaceDeRede(p.sessao, p.codigo.c_str(),
                                                   Arg(p, 0));
                },
            .descricao = "configura a rede (XML de configuração)"},
    Comando{.nome = "certificado",
            .exportacao = "ComunicarCertificadoICPBRASIL",
            .sinopse = "ARQUIVO",
            .numeroArgumentos = 1,
            .arquivos = 1u,
            .familia = 5,
            .limiteSegundos = 300,
            .chama =
                [](const Pedido& p) {
                  return ComunicarCertificadoICPBRASIL(
                      p.sessao, p.codigo.c_str(), Arg(p, 0));
                },
            .descricao = "comunica o certificado ICP-Brasil"},
    Comando{.nome = "sessao",
            .exportacao = "ConsultarNumeroSessao",
            .sinopse = "N",
            .numeroArgumentos = 1,
            .numeroSessao = true,
            .familia = 11,
            .armazenada = true,
            .limiteSegundos = 20,
            .chama =
                [](const Pedido& p) {
                  // Two session numbers travel here: p.sessao identifies this query, and
                  // p.sessaoConsultada is the number form of the argument N, whose stored reply is
                  // wanted.
                  return ConsultarNumeroSessao(p.sessao, p.codigo.c_str(),
                                               p.sessaoConsultada);
                },
            .descricao = "a resposta guardada da sessão N"},
    Comando{.nome = "ultima-sessao",
            .exportacao = "ConsultarUltimaSessaoFiscal",
            .familia = 19,
            .armazenada = true,
            .limiteSegundos = 20,
            .opcoes = kOpcaoDocumento,
            .documento = true,
            .chama =
                [](const Pedido& p) {
                  // With armazenada set, success does not depend on family 19: SaidaDaResposta
                  // accepts a recognised reply whose code ends in 000, so the stored code of a
                  // sale can pass.
                  return ConsultarUltimaSessaoFiscal(p.sessao,
                                                     p.codigo.c_str());
                },
            .descricao = "a resposta da última venda ou cancelamento; -o "
                         "grava o documento"},
    Comando{.nome = "teste",
            .exportacao = "TesteFimAFim",
            .sinopse = "ARQUIVO",
            .numeroArgumentos = 1,
            .arquivos = 1u,
            .familia = 9,
            .limiteSegundos = 20,
            .chama =
                [](const Pedido& p) {
                  return TesteFimAFim(p.sessao, p.codigo.c_str(), Arg(p, 0));
                },
            .descricao = "teste fim a fim (XML de venda de teste)"},
    Comando{.nome = "trocar-codigo",
            .exportacao = "TrocarCodigoDeAtivacao",
            .familia = 18,
            .limiteSegundos = 120,
            .opcoes = kOpcaoOpcao | kOpcaoNovoCodigo | kOpcaoConfirmacao,
            .chama =
                [](const Pedido& p) {
                  // exigidas stays 0, so the table demands none of the three options; an unset
                  // opcao is sent as 1 and unset texts as empty strings.
                  return TrocarCodigoDeAtivacao(p.sessao, p.codigo.c_str(),
                                                p.opcao, p.novoCodigo.c_str(),
                                                p.confirmacao.c_str());
                },
            .descricao = "troca o código de ativação (--opcao, "
                         "--novo-codigo, --confirmacao)"},
    Comando{.nome = "atualizar",
            .exportacao = "AtualizarSoftwareSAT",
            .familia = 14,
            .limiteSegundos = 1800,
            .chama =
                [](const Pedido& p) {
                  return AtualizarSoftwareSAT(p.sessao, p.codigo.c_str());
                },
            .descricao = "atualiza o software do SAT"},
    Comando{.nome = "portas",
            .exportacao = "GetMapaPortasSAT",
            .tipo = T::mapaPortas,
            .descricao = "o número de série e a porta de cada SAT"},
    Comando{.nome = "porta",
            .exportacao = "GetPortaSAT",
            .sinopse = "SERIE",
            .numeroArgumentos = 1,
            .tipo = T::portaSat,
            .descricao = "a porta do SAT de número de série SERIE"},
    Comando{.nome = "gera-sessao",
            .exportacao = "GeraNumeroSessao",
            .precisaCodigo = false,
            .tipo = T::geraSessao,
            .descricao = "um número de sessão novo"},
};

// The count includes the activation code when it is positional: enviar-venda takes 2, and dropping
// the code leaves the 1 argument that venda expects. Keep that relation when adding a spelling.
constexpr std::array kApelidos = {
    Apelido{"consultar-sat", "consultar", 0, false, ""},
    Apelido{"status-operacional", "status", 1, true, "CODIGO"},
    Apelido{"enviar-venda", "venda", 2, true, "CODIGO ARQUIVO"},
};

// The port commands' code dereferences ExportacoesMapaPortas() without testing it, so this filter
// is what keeps them from running on a null pointer.
bool Disponivel(const Comando& c) {
  return (c.tipo != T::mapaPortas && c.tipo != T::portaSat) ||
         ExportacoesMapaPortas() != nullptr;
}

// Null means either an unknown name or one whose export is absent; ResolveComando tells the two
// apart when it words its error.
const Comando* PorNome(std::string_view nome) {
  for (const Comando& c : kComandos)
    if (c.nome == nome && Disponivel(c)) return &c;
  return nullptr;
}

}  // namespace

// The pointers refer to the static table, so they stay valid and the caller must not free them.
std::vector<const Comando*> Comandos() {
  std::vector<const Comando*> lista;
  for (const Comando& c : kComandos)
    if (Disponivel(c)) lista.push_back(&c);
  return lista;
}

std::span<const Apelido> Apelidos() { return kApelidos; }

// Success returns at once; the rest only picks the most helpful message. For example,
// "enviar-venda" with 2 arguments gives venda with a positional code, while with 1 it gives "uso:
// satctl enviar-venda CODIGO ARQUIVO".
Resolucao ResolveComando(std::string_view nome, std::size_t numeroArgumentos,
                         std::string* erro) {
  const Comando* c = PorNome(nome);
  if (c != nullptr && c->numeroArgumentos == numeroArgumentos) return {c};
  // Name and count must both match. The present targets are ordinary reply commands, so PorNome
  // finds them; a spelling aimed at a port command could return null here with *erro unset.
  for (const Apelido& a : kApelidos)
    if (a.nome == nome && a.numeroArgumentos == numeroArgumentos)
      return {PorNome(a.alvo), a.codigoPosicional};
  const auto Uso = [](std::string_view n, std::string_view sinopse) {
    std::string uso = "uso: satctl " + std::string(n);
    // Commands without arguments get no trailing space: "uso: satctl status".
    if (!sinopse.empty()) uso += " " + std::string(sinopse);
    return uso;
  };
  // The name exists, so only the argument count was wrong.
  if (c != nullptr) {
    *erro = Uso(c->nome, c->sinopse);
    return {};
  }
  for (const Apelido& a : kApelidos) {
    if (a.nome == nome) {
      *erro = Uso(a.nome, a.sinopse);
      return {};
    }
  }
  // PorNome has already failed, so a match in the unfiltered table can only be a command hidden by
  // Disponivel.
  for (const Comando& k : kComandos) {
    if (k.nome == nome) {
      *erro = std::string(nome) + " precisa de " + std::string(k.exportacao) +
              ", que esta biblioteca ainda não tem";
      return {};
    }
  }
  *erro = "comando desconhecido: " + std::string(nome);
  return {};
}

}  // namespace satctl
