/*
 * Owns the transport's heap buffers and tracks how much of each has been written. The two globals
 * go in pairs: a buffer in BuffersTransporte has its written extent in EscritaTransporte, and
 * clearing costs only that extent. Writers must report through Alarga, or their bytes outlive the
 * clear.
 */
#include "link/buffers_transporte.h"

#include <cstring>

#include "platform/plataforma.h"

RegistroBuffersTransporte BuffersTransporte;
RegistroEscritaTransporte EscritaTransporte;

namespace {

// A fresh allocation is all zero: nothing written yet.
template <typename T>
void Aloca(T*& buffer, std::size_t tamanho, std::size_t& extensao) {
  // A buffer already held keeps its content and extent, so a repeated call fills in just the
  // missing ones.
  if (buffer != nullptr) return;
  buffer = static_cast<T*>(PlataformaAlocaZerado(tamanho));
  extensao = 0;
}

template <typename T>
void Libera(T*& buffer) {
  PlataformaLiberaBloco(buffer);
  // Null lets a later Aloca allocate again, and that call resets the extent.
  buffer = nullptr;
}

template <typename T>
void Limpa(T* buffer, std::size_t& extensao) {
  // After 300 bytes written to a 2097152-byte buffer, 300 are cleared.
  if (buffer != nullptr) std::memset(buffer, 0, extensao);
  extensao = 0;
}

}  // namespace

void AlocaBuffersTransporte() {
  auto& b = BuffersTransporte;
  auto& e = EscritaTransporte;
  Aloca(b.BufferRecepcao, kTamanhoBufferRecepcao, e.recepcao);
  Aloca(b.BufferLeitura, kTamanhoBufferLeitura, e.leitura);
  Aloca(b.BufferRequisicao, kTamanhoBufferRequisicao, e.requisicao);
  Aloca(b.CopiaRequisicao, kTamanhoCopiaRequisicao, e.copia);
  Aloca(b.BufferQuadro, kTamanhoBufferQuadro, e.quadro);
}

void LiberaBuffersTransporte() {
  Libera(BuffersTransporte.BufferLeitura);
  Libera(BuffersTransporte.BufferRecepcao);
  Libera(BuffersTransporte.BufferQuadro);
  Libera(BuffersTransporte.CopiaRequisicao);
  Libera(BuffersTransporte.BufferRequisicao);
}

bool BuffersTransporteProntos() {
  const auto& b = BuffersTransporte;
  return b.BufferRecepcao && b.BufferLeitura && b.BufferRequisicao &&
         b.CopiaRequisicao && b.BufferQuadro;
}

void LimpaBuffersTransporte() {
  auto& b = BuffersTransporte;
  auto& e = EscritaTransporte;
  Limpa(b.BufferRecepcao, e.recepcao);
  Limpa(b.BufferLeitura, e.leitura);
  Limpa(b.BufferRequisicao, e.requisicao);
  Limpa(b.CopiaRequisicao, e.copia);
  Limpa(b.BufferQuadro, e.quadro);
}
