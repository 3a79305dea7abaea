// The Windows parts of satctl's help: COM ports, the code by variable or
// prompt on the console, the output's encoding, the trace in the debugger
// output.
#include "plataforma/plataforma.h"

namespace satctl {

// Filled by position, in the field order of TextosAjuda. The fourth text, the platform's own
// section, is empty here, while the third describes --codificacao; exchanging the two would print
// the option in the wrong part of the help.
const TextosAjuda& AjudaPlataforma() {
  // The raw literals keep backslashes as typed, so exemplos\venda.xml needs no doubling; a closing
  // parenthesis followed by a double quote would end one early. The encodings named here, utf-8,
  // 1252 and oem, must match the names that DefineCodificacaoSaida accepts in console.cpp, where
  // the default is UTF-8 too.
  static constexpr TextosAjuda kTextos = {
      R"(  --porta P          a porta COM do SAT: N ou COMN (AbreSerialSAT(N)); veja
                     o número no Gerenciador de Dispositivos, em Portas (COM
                     e LPT). Sem --porta, a busca automática da biblioteca.
)",
      R"(  --codigo CODIGO    o código de ativação; sem ele, a variável
                     SATQELMO_CODIGO (set SATQELMO_CODIGO=...) ou, num
                     console, a pergunta (sem eco). Nunca é mostrado.
                     Prefira a variável ou a pergunta: a linha de comando é
                     visível a outros processos.
)",
      R"(  --codificacao C    a codificação da saída redirecionada (para um arquivo
                     ou outro programa): utf-8 (padrão, para o Bloco de Notas
                     e scripts), 1252 (Windows-1252) ou oem (a página de
                     código do console, para ler com type)
)",
      "",
      R"(Num console, os textos aparecem
com os acentos certos, qualquer que seja a página de código; redirecionada,
a saída é UTF-8 (ou o que --codificacao pedir) com fins de linha CR LF.
--bruto escreve os bytes da resposta como vieram (Latin-1).
)",
      R"(Variáveis: SATQELMO_CODIGO, SATQELMO_NOVO_CODIGO, SATQELMO_CONFIRMACAO (os
códigos), SATQELMO_TRACE (com ela definida, o rastro de cada troca vai para a
saída do depurador: o DebugView ou a janela de saída de um depurador).
)",
      R"(  satctl --porta COM3 consultar
  set SATQELMO_CODIGO=12345678
  satctl --porta 3 status
  satctl --porta 3 venda exemplos\venda.xml -o recibo.xml
  satctl --porta 3 cancelar CFe3516... exemplos\cancelamento.xml -o cancelado.xml
  satctl --porta 3 ultima-sessao
  satctl ativar --cnpj 61.099.008/0001-41 --uf SP
  satctl trocar-codigo --opcao 1
  satctl portas
  satctl --codificacao oem --porta 3 status > status.txt
  satctl --bruto sessao 42
  satctl --versao
)",
  };
  // The data is static and the views point at literals, so the caller may keep the reference
  // without copying.
  return kTextos;
}

}  // namespace satctl
