/*
 * Builds the whole help text as one string and leaves its output to the caller. TextoAjuda joins
 * fixed sections, rows made from the Comandos() and Apelidos() tables, and pieces supplied by
 * AjudaPlataforma(). Linha lays out each row in two columns, wrapping by characters through
 * Largura because the texts hold accented UTF-8. The sections carry their own line breaks, so the
 * order of the appends is part of the layout.
 */
#include "ajuda.h"

#include <algorithm>

#include "comandos.h"
#include "plataforma/plataforma.h"

namespace satctl {

namespace {

// Ends right after the heading of the command list, so the rows from Linha follow it directly.
constexpr char kInicio[] =
    R"(uso: satctl [OPÇÕES] COMANDO [ARGUMENTOS]

Chama as funções da biblioteca satqelmo e mostra o que um programa de
frente de caixa recebe: os campos da resposta pelo nome, o status que
CodigoErro dá e, com -o, o documento decodificado (Base64ToAscii).

Comandos:
)";

// Only the heading: the platform's opcaoPorta and opcaoCodigo come before kOpcoesComuns. The line
// break that opens the raw string leaves a blank line above the section.
constexpr char kOpcoesGerais[] = R"(
Opções gerais (antes ou depois do comando):
)";

// Opens without a line break, since its entries continue the list under the heading of
// kOpcoesGerais.
constexpr char kOpcoesComuns[] =
    R"(  --sessao N         o número de sessão do comando (0 a 999999); sem ele, um
                     número novo a cada execução (de 1 a 999999, tirado da
                     hora e do número do processo)
  --log ARQUIVO      liga o log de diagnóstico em ARQUIVO (ArquivoLog; até
                     99 caracteres)
  -o, --saida ARQ    grava o documento decodificado em ARQ (venda, cancelar,
                     logs, ultima-sessao)
  --bruto            mostra a resposta inteira numa linha, com os bytes
                     exatamente como vieram
  --json             mostra os campos como um objeto JSON (UTF-8); um erro de
                     uso vira {"erro":"...","saida":2}
  --versao           a versão de satctl e a da biblioteca carregada (e o
                     arquivo dela)
  -h, --ajuda        esta ajuda
)";

constexpr char kOpcoesComandos[] = R"(
Opções de alguns comandos:
  --cnpj CNPJ        ativar: o CNPJ do contribuinte (14 dígitos);
                     associar: o CNPJ da software house seguido do CNPJ do
                     contribuinte (28 dígitos). Pontos, barras e traços são
                     aceitos e retirados.
  --tipo N           ativar: 1 certificado AC-SAT/SEFAZ (padrão), 2 ICP-Brasil
  --uf UF            ativar: a UF, pela sigla ou pelo código IBGE (padrão SP,
                     35)
  --assinatura TEXTO associar: a assinatura do aplicativo comercial
  --opcao N          trocar-codigo: 1 com o código de ativação (padrão), 2 com
                     o código de emergência (dado em --codigo)
  --novo-codigo C    trocar-codigo: o novo código (ou SATQELMO_NOVO_CODIGO, ou
                     a pergunta)
  --confirmacao C    trocar-codigo: a confirmação do novo código (ou
                     SATQELMO_CONFIRMACAO, ou a pergunta)
)";

// Ends in a blank and not a line break: the platform's codificacao goes on in the same line.
constexpr char kArquivos[] = R"(
ARQUIVO "-" lê a entrada padrão. )";

constexpr char kSaida[] = R"(
Os arquivos de saída (-o e --log) são verificados antes de qualquer envio:
se um deles não pode ser gravado, nada é enviado ao SAT (saída 4).

Enquanto espera o SAT, uma linha na saída de erro mostra o tempo decorrido
e o limite do comando (só num terminal).

Código de saída:
  0  o SAT respondeu com o código de sucesso do comando (XX000: 08000 para
     consultar, 06000 para venda; para sessao e ultima-sessao, o código da
     resposta guardada terminado em 000)
  1  o SAT respondeu com outro código (ou portas/porta não acharam SAT; a
     saída de erro diz por quê)
  2  uso incorreto: opção, argumento ou arquivo de entrada
  3  falha de comunicação: CodigoErro diferente de 0 (porta, tempo esgotado,
     escrita, pedido recusado antes do envio); quando a porta não abre, a
     saída de erro diz qual porta e por quê
  4  falha local antes de qualquer envio: arquivo de saída, simulador,
     diretório temporário; nada foi enviado ao SAT
  5  o SAT executou o comando (a venda foi feita), mas o arquivo de -o não
     pôde ser gravado: a resposta está na saída padrão e o documento num
     arquivo do diretório temporário, cujo nome é dito na saída de erro. Não
     repita a venda.
  6  venda ou cancelar: o pedido foi enviado e a resposta não chegou a tempo
     (CodigoErro 32768); a venda pode ter sido feita: consulte ultima-sessao
     antes de vender de novo

)";

// Characters, not bytes, of a UTF-8 text.
std::size_t Largura(std::string_view texto) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so "ação", six bytes
  // long, gives 4.
  return static_cast<std::size_t>(std::count_if(
      texto.begin(), texto.end(),
      [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// The command and its synopsis, then the description in a column of its
// own, wrapped to the terminal's customary 80 columns.
std::string Linha(std::string_view nome, std::string_view sinopse,
                  std::string_view descricao) {
  // Descriptions start after 28 characters and end by the 79th, which leaves 51 for their text.
  constexpr std::size_t kColuna = 28;
  constexpr std::size_t kFim = 79;
  std::string texto = "  " + std::string(nome);
  if (!sinopse.empty()) texto += " " + std::string(sinopse);
  std::size_t coluna = texto.size();
  // At least one blank must part the name from the description: 27 characters still fit, while 28
  // send the description to the next line. This also keeps kColuna - coluna below from wrapping
  // round as an unsigned value.
  if (coluna + 1 > kColuna) {
    texto += "\n";
    coluna = 0;
  }
  bool inicioLinha = true;
  while (!descricao.empty()) {
    const std::size_t espaco = descricao.find(' ');
    // For the last word espaco is npos: substr takes all that is left, and the removal below
    // empties descricao, which ends the loop.
    const std::string_view palavra = descricao.substr(0, espaco);
    descricao.remove_prefix(espaco == std::string_view::npos ? descricao.size()
                                                             : espaco + 1);
    // The 1 is the blank before the word: at column 70 a word of 8 characters fits exactly and one
    // of 9 wraps. The first word on a line is not tested, so one longer than the column runs over
    // instead of looping or being cut.
    if (!inicioLinha && coluna + 1 + Largura(palavra) > kFim) {
      texto += "\n";
      coluna = 0;
      inicioLinha = true;
    }
    // Pads from wherever the line stands: 18 blanks after a name part of 10 characters, the full
    // 28 on a continuation line.
    if (inicioLinha) {
      texto += std::string(kColuna - coluna, ' ');
      coluna = kColuna;
    } else {
      texto += ' ';
      ++coluna;
    }
    texto += palavra;
    coluna += Largura(palavra);
    inicioLinha = false;
  }
  return texto + "\n";
}

}  // namespace

std::string TextoAjuda() {
  std::string texto = kInicio;
  // Rows come from the command table, in its order, with the library function's name in
  // parentheses after the description.
  for (const Comando* c : Comandos()) {
    std::string descricao =
        std::string(c->descricao) + " (" + std::string(c->exportacao) + ")";
    texto += Linha(c->nome, c->sinopse, descricao);
  }
  texto += "\nGrafias antigas, mantidas:\n";
  for (const Apelido& a : Apelidos()) {
    // An alias has no description of its own; its row points to the command it stands for.
    std::string alvo = "= " + std::string(a.alvo);
    if (a.codigoPosicional) alvo += " com o código como argumento";
    texto += Linha(a.nome, a.sinopse, alvo);
  }
  const TextosAjuda& p = AjudaPlataforma();
  texto += kOpcoesGerais;
  texto += p.opcaoPorta;
  texto += p.opcaoCodigo;
  texto += kOpcoesComuns;
  texto += p.opcoesProprias;
  texto += kOpcoesComandos;
  texto += p.secaoPropria;
  texto += kArquivos;
  texto += p.codificacao;
  texto += kSaida;
  texto += p.variaveis;
  texto += "\nExemplos:\n";
  texto += p.exemplos;
  return texto;
}

}  // namespace satctl
