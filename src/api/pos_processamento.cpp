/*
 * Picks fields out of the reply in BufferRetorno, by its layout, for the status message and the
 * decoded document. The message steps read through VarreCampos; the document steps count
 * separators and pass on the rest of the buffer. All of it expects the exchange to have filled
 * BufferRetorno already.
 */
#include "api/pos_processamento.h"

#include <cstring>
#include <string_view>

#include "api/documento.h"
#include "api/padrao_comando.h"
#include "api/varredura.h"
#include "encoding/base64.h"
#include "state/buffer_retorno.h"

namespace {

constexpr std::size_t kTamanhoTerceiroCampo = 100;
constexpr std::size_t kSeparadoresAntesDoDocumento = 6;

// The reply's second field (its result code), or empty.
std::string_view SegundoCampo() {
  // In "123|06000|x" this finds "06000|x", which is then cut to "06000".
  const char* inicio = AposSeparador(BufferRetorno, 1);
  if (inicio == nullptr) return {};
  return std::string_view(inicio, std::strcspn(inicio, "|"));
}

}  // namespace

void PosProcessamentoCancelamento(std::size_t capacidadeCodigo) {
  // The third field is not shown, but the scan goes in order and must read it to reach the fourth.
  CampoVarrido campos[] = {
      {capacidadeCodigo}, {kTamanhoTerceiroCampo}, {kTamanhoTextoMensagem}};
  if (VarreCampos(BufferRetorno, campos) >= 3)
    ComponhaMensagemStatus(campos[0].valor, campos[2].valor);
}

void PosProcessamentoExtracaoLog(std::size_t capacidadeCodigo) {
  CampoVarrido campos[] = {{capacidadeCodigo}, {kTamanhoTextoMensagem}};
  if (VarreCampos(BufferRetorno, campos) >= 2)
    ComponhaMensagemStatus(campos[0].valor, campos[1].valor);
}

void PassoDocumento(const char* marcador, std::size_t k) {
  const bool temDocumento = std::strstr(BufferRetorno, marcador) != nullptr;
  // A null field becomes an empty area, so a reply without a document still clears the previous
  // one.
  DecodificaCampoDocumento(CampoDaResposta(
      temDocumento ? AposSeparador(BufferRetorno, k) : nullptr));
}

void PosProcessamentoUltimaSessao(std::size_t capacidadeCodigo) {
  const std::string_view codigo = SegundoCampo();
  // The prefix alone chooses the layout, so "06001" also takes its message from the fourth field,
  // though only the exact codes below have a document decoded.
  if (codigo.starts_with("06") || codigo.starts_with("07"))
    PosProcessamentoCancelamento(capacidadeCodigo);
  else
    PosProcessamentoPadrao(capacidadeCodigo);
  const bool temDocumento = codigo == "06000" || codigo == "07000";
  DecodificaCampoDocumento(CampoDaResposta(
      temDocumento ? AposSeparador(BufferRetorno, kSeparadoresAntesDoDocumento)
                   : nullptr));
}
