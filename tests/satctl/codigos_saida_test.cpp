/*
 * Checks how a reply and the library's error code become satctl's exit status. Each row finds its
 * command through Por and passes it to SaidaDaResposta with both values. A non-zero error code
 * decides first; otherwise the reply's second field is compared with the success code of the
 * command's family. The stored-reply commands, sessao and ultima-sessao, accept the success of
 * other families too.
 */
#include "codigos_saida.h"

#include <gtest/gtest.h>

namespace satctl {
namespace {

// Throws with the lookup's own message instead of returning null, so a mistyped row fails clearly
// rather than through a null pointer. argumentos must be the count that the command takes, or the
// lookup refuses the name.
const Comando& Por(std::string_view nome, std::size_t argumentos = 0) {
  std::string erro;
  const Comando* c = ResolveComando(nome, argumentos, &erro).comando;
  if (c == nullptr) throw std::runtime_error(erro);
  return *c;
}

// For example, consultar with "1|08098|..." and error code 0 gives kSaidaDispositivo, because
// 08098 is not 08000. The same command with a reply of 08000 but error code 1 gives
// kSaidaTransporte: the reply is not consulted.
TEST(CodigoSaida, TheFamilysSuccessCodeTheTransportAndTheDevice) {
  const struct {
    std::string_view comando;
    std::size_t argumentos;
    // Replies are in Latin-1. Where a letter such as d follows a hex escape, the literal is split
    // so that the escape does not take it in.
    std::string resposta;
    // 0 lets the reply decide. 32768 is the one value whose result depends on the command: in
    // doubt for venda and cancelar, a transport failure for the others tried.
    std::int32_t codigoErro;
    CodigoSaida saida;
  } casos[] = {
      {"consultar", 0, "1|08000|SAT em Opera\xe7\xe3o|0000|", 0, kSaidaSucesso},
      {"consultar", 0, "1|08098|SAT em processamento|0000|", 0,
       kSaidaDispositivo},
      // Another family's success is no success.
      {"consultar", 0, "1|10000|x|0000|", 0, kSaidaDispositivo},
      {"status", 0, "1|10000|Resposta com Sucesso|0000|", 0, kSaidaSucesso},
      {"status", 0,
       "1|10001|C\xf3"
       "digo inv\xe1lido|0000|",
       0, kSaidaDispositivo},
      {"venda", 1, "1|06000|0000|Emitido|0000||QQ==|t|CFe1|1.00||s", 0,
       kSaidaSucesso},
      {"venda", 1, "1|06010|1999|Erro|0000|", 0, kSaidaDispositivo},
      {"cancelar", 2, "1|07000|0000|Cupom cancelado|0000|", 0, kSaidaSucesso},
      {"associar", 0, "1|13000|0000|Assinatura|0000|", 0, kSaidaSucesso},
      {"trocar-codigo", 0, "1|18000|ok|0000|", 0, kSaidaSucesso},
      {"atualizar", 0, "1|14000|ok|0000|", 0, kSaidaSucesso},
      // The success code stands in the second field, and nowhere else.
      {"consultar", 0, "08000|x|y", 0, kSaidaDispositivo},
      {"consultar", 0, "08000", 0, kSaidaDispositivo},
      {"consultar", 0, "1|8000|x", 0, kSaidaDispositivo},
      // CodigoErro's code decides first.
      {"consultar", 0, "000007|9999|Timeout", 32768, kSaidaTransporte},
      {"venda", 1, "000007|9999|Erro ao tentar abrir a porta", 1,
       kSaidaTransporte},
      {"logs", 0, "000007|9999|x", 32769, kSaidaTransporte},
      // A sale or cancellation written and not answered in time may have
      // been made: in doubt. Their other transport failures sent nothing.
      {"venda", 1, "000007|9999|Timeout", 32768, kSaidaEmDuvida},
      {"cancelar", 2, "000007|9999|Timeout", 32768, kSaidaEmDuvida},
      {"venda", 1, "000007|9999|Erro", 32769, kSaidaTransporte},
      {"cancelar", 2, "000007|9999|Erro", 1, kSaidaTransporte},
      {"ultima-sessao", 0, "000007|9999|Timeout", 32768, kSaidaTransporte},
      {"consultar", 0, "1|08000|x|0000|", 1, kSaidaTransporte},
      // A stored reply: its own code, whatever its family, ending in 000.
      {"sessao", 1, "1|06000|0000|Emitido|0000||QQ==|t|c|1||s", 0,
       kSaidaSucesso},
      {"sessao", 1, "1|08000|SAT|0000|", 0, kSaidaSucesso},
      {"sessao", 1, "1|11003|Sess\xe3o n\xe3o existe|0000|", 0,
       kSaidaDispositivo},
      {"sessao", 1, "1|06001|0000|inv\xe1lido|0000|", 0, kSaidaDispositivo},
      {"ultima-sessao", 0, "1|07000|0000|cancelado|0000||QQ==|t|c|1||s", 0,
       kSaidaSucesso},
      {"ultima-sessao", 0, "1|19003|N\xe3o existe sess\xe3o fiscal|0000|", 0,
       kSaidaDispositivo},
      {"ultima-sessao", 0, "1|9000|x", 0, kSaidaDispositivo},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the command and reply are printed to
  // identify the row.
  for (const auto& c : casos)
    EXPECT_EQ(
        SaidaDaResposta(Por(c.comando, c.argumentos), c.resposta, c.codigoErro),
        c.saida)
        << c.comando << " " << c.resposta;
}

// Scripts can tell outcomes apart only if no two share a number. Starting j at i + 1 compares each
// pair once: 21 pairs for the seven codes.
TEST(CodigoSaida, CodesAreDistinct) {
  // The list is kept by hand, so a new exit code is checked only once it is added here.
  const int codigos[] = {kSaidaSucesso,    kSaidaDispositivo, kSaidaUso,
                         kSaidaTransporte, kSaidaLocal,       kSaidaNaoGravado,
                         kSaidaEmDuvida};
  for (std::size_t i = 0; i < std::size(codigos); ++i)
    for (std::size_t j = i + 1; j < std::size(codigos); ++j)
      EXPECT_NE(codigos[i], codigos[j]);
}

}  // namespace
}  // namespace satctl
