/*
 * Keeps the sale's three working blocks in one process-wide registry; a null pointer marks a block
 * still to be allocated, so releasing resets it to null.
 */
#include "api/blocos_venda.h"

#include "platform/plataforma.h"

RegistroBlocosVenda BlocosVenda;

namespace {

// A block costs resident memory only where a sale has written.
bool Reserva(std::uint8_t*& bloco) {
  if (bloco == nullptr)
    bloco =
        static_cast<std::uint8_t*>(PlataformaAlocaZerado(kTamanhoBlocoVenda));
  return bloco != nullptr;
}

void Libera(std::uint8_t*& bloco) {
  PlataformaLiberaBloco(bloco);
  bloco = nullptr;
}

}  // namespace

bool ReservaBlocosVenda() {
  bool ok = Reserva(BlocosVenda.compactada);
  // Reserva stands left of && so that it runs even after an earlier failure.
  ok = Reserva(BlocosVenda.payload) && ok;
  return Reserva(BlocosVenda.inflado) && ok;
}

void LiberaBlocosVenda() {
  Libera(BlocosVenda.compactada);
  Libera(BlocosVenda.payload);
  Libera(BlocosVenda.inflado);
}
