#include "link/buffers_transporte.h"

#include <cstdlib>
#include <cstring>

RegistroBuffersTransporte BuffersTransporte;

namespace {

template <typename T>
void Aloca(T*& buffer, std::size_t tamanho) {
  if (buffer == nullptr) buffer = static_cast<T*>(std::calloc(tamanho, 1));
}

template <typename T>
void Libera(T*& buffer) {
  std::free(buffer);
  buffer = nullptr;
}

}  // namespace

void AlocaBuffersTransporte() {
  Aloca(BuffersTransporte.BufferRecepcao, kTamanhoBufferRecepcao);
  Aloca(BuffersTransporte.BufferLeitura, kTamanhoBufferLeitura);
  Aloca(BuffersTransporte.BufferRequisicao, kTamanhoBufferRequisicao);
  Aloca(BuffersTransporte.CopiaRequisicao, kTamanhoCopiaRequisicao);
  Aloca(BuffersTransporte.BufferQuadro, kTamanhoBufferQuadro);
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
  std::memset(b.BufferRecepcao, 0, kTamanhoBufferRecepcao);
  std::memset(b.BufferLeitura, 0, kTamanhoBufferLeitura);
  std::memset(b.BufferRequisicao, 0, kTamanhoBufferRequisicao);
  std::memset(b.CopiaRequisicao, 0, kTamanhoCopiaRequisicao);
  std::memset(b.BufferQuadro, 0, kTamanhoBufferQuadro);
}
