// The Linux parts of satctl's help: ports by name or path in the device
// directory, the embedded simulator, the trace on standard error.
#include "plataforma/plataforma.h"

namespace satctl {

// The struct's fields are filled by position, so these texts must keep the order of TextosAjuda:
// port, code, own options, own section, encoding, variables, examples. The third is empty because
// DefineCodificacaoSaida refuses every name on POSIX, so there is no --codificacao to explain; the
// simulator's section takes the fourth place.
const TextosAjuda& AjudaPlataforma() {
  // Each raw literal starts right after its opening parenthesis and ends with a line feed, so that
  // the parts remain whole lines; the simulator's section begins with a line feed of its own,
  // which leaves a blank line above its title. A closing parenthesis followed by a double quote
  // would end a literal early. The states named under --sim-estado must match those that Estado
  // compares in simulador_embutido.cpp.
  static constexpr TextosAjuda kTextos = {
      R"(  --porta P          a porta do SAT: N ou COMN (AbreSerialSAT(N): o arquivo
                     COMN do diretório de dispositivos, /dev ou
                     SATQELMO_DEV_DIR); outro nome (ttyACM0) ou um caminho
                     (/dev/ttyUSB0) abre esse dispositivo. Sem --porta, a
                     busca automática da biblioteca.
)",
      R"(  --codigo CODIGO    o código de ativação; sem ele, a variável
                     SATQELMO_CODIGO ou, num terminal, a pergunta (sem eco).
                     Nunca é mostrado. Prefira a variável ou a pergunta: a
                     linha de comando é visível a outros processos.
)",
      "",
      R"(
Simulador embutido:
  --sim              roda o comando contra um satsim embutido: um SAT num
                     pseudo-terminal, ligado como COM1 num diretório
                     temporário privado (SATQELMO_DEV_DIR e
                     SATQELMO_SYSFS_ROOT apontam para ele), removido ao fim.
                     Sem --codigo, usa o código do simulador.
  --sim-serie N      o número de série do simulador (padrão 900004019)
  --sim-codigo C     o código de ativação do simulador (padrão 12345678)
  --sim-estado E     ativo (padrão), nao-ativado ou bloqueado
)",
      R"(Os textos da biblioteca (Latin-1) são
mostrados em UTF-8, salvo com --bruto.
)",
      R"(Variáveis: SATQELMO_CODIGO, SATQELMO_NOVO_CODIGO, SATQELMO_CONFIRMACAO (os
códigos), SATQELMO_DEV_DIR (diretório das portas, /dev), SATQELMO_SYSFS_ROOT
(/sys), SATQELMO_TRACE (rastro na saída de erro).
)",
      R"(  satctl --sim consultar
  satctl --sim venda exemplo.xml -o recibo.xml
  satctl --sim --json status
  satctl --porta COM3 consultar
  SATQELMO_CODIGO=12345678 satctl --porta ttyACM0 status
  satctl --porta 3 --sessao 42 venda exemplo.xml -o recibo.xml
  satctl cancelar CFe3516... cancelamento.xml -o cancelamento-autorizado.xml
  satctl ativar --cnpj 61.099.008/0001-41 --uf SP
  satctl trocar-codigo --opcao 1
  satctl --bruto sessao 42
  satctl --versao
)",
  };
  // A reference to static data, valid for the whole process; the views point at literals.
  return kTextos;
}

}  // namespace satctl
