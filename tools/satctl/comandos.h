// The command table: one entry per subcommand, the export it calls and what
// its reply and exit status are judged by; and the older spellings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace satctl {

// Options that only some commands take (bits of Comando::opcoes).
enum OpcaoComando : unsigned {
  kOpcaoTipo = 1u << 0,
  kOpcaoCnpj = 1u << 1,
  kOpcaoUf = 1u << 2,
  kOpcaoAssinatura = 1u << 3,
  kOpcaoOpcao = 1u << 4,
  kOpcaoNovoCodigo = 1u << 5,
  kOpcaoConfirmacao = 1u << 6,
  kOpcaoDocumento = 1u << 7,  // -o ARQUIVO
};

// What a call takes, every text ready.
struct Pedido {
  std::int32_t sessao = 0;
  std::string codigo;
  // The positional arguments; a file argument holds the file's contents.
  std::vector<std::string> argumentos;
  std::int32_t sessaoConsultada = 0;
  int tipo = 1;
  std::string cnpj;
  int uf = 35;
  std::string assinatura;
  int opcao = 1;
  std::string novoCodigo;
  std::string confirmacao;
};

enum class TipoComando { resposta, geraSessao, mapaPortas, portaSat };

struct Comando {
  std::string_view nome;
  std::string_view exportacao;
  std::string_view sinopse = "";  // the positional arguments, for the help
  std::size_t numeroArgumentos = 0;
  unsigned arquivos = 0;        // bit i: positional argument i names a file
  bool numeroSessao = false;    // the one positional argument is a session
  int familia = 0;              // result-code family (8 for ConsultarSAT)
  bool armazenada = false;      // the reply is a stored one, in its own layout
  int limiteSegundos = 0;       // the export's time limit; 0 when it has none
  bool precisaCodigo = true;    // takes the activation code
  unsigned opcoes = 0;          // OpcaoComando bits it takes
  unsigned exigidas = 0;        // of those, the ones it cannot do without
  std::size_t digitosCnpj = 0;  // the length --cnpj must have
  bool documento = false;       // Base64ToAscii holds its document afterwards
  TipoComando tipo = TipoComando::resposta;
  char* (*chama)(const Pedido&) = nullptr;  // for TipoComando::resposta
  std::string_view descricao = "";
};

// Every command, in the help's order. The port-mapping commands are left
// out when the library does not have their exports.
std::vector<const Comando*> Comandos();

// An older spelling: `nome` with `numeroArgumentos` arguments runs `alvo`;
// with `codigoPosicional` the first argument is the activation code.
struct Apelido {
  std::string_view nome;
  std::string_view alvo;
  std::size_t numeroArgumentos;
  bool codigoPosicional;
  std::string_view sinopse;
};

std::span<const Apelido> Apelidos();

struct Resolucao {
  const Comando* comando = nullptr;  // null: *erro says why
  bool codigoPosicional = false;
};

// The command that `nome` with `numeroArgumentos` arguments runs: a command
// of that name and count, else an older spelling.
Resolucao ResolveComando(std::string_view nome, std::size_t numeroArgumentos,
                         std::string* erro);

}  // namespace satctl
