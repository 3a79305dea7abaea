// The post-processing variants that follow a command's exchange: how the
// reply's fields reach StatusErro's message, and how a document in the
// reply reaches BufferDecodificado.
#pragma once

#include <cstddef>

// The code text's capacities: a result code of up to 27 or 279 characters.
inline constexpr std::size_t kCodigoCurto = 28;
inline constexpr std::size_t kCodigoLongo = 280;

// Whatever the exchange gave: when the second, third (at most 99
// characters) and fourth fields are all there, the message becomes
// "Codigo: <second>.\n<fourth>".
void PosProcessamentoCancelamento(std::size_t capacidadeCodigo);

// Whatever the exchange gave: "Codigo: <second>.\n<third>" when both fields
// are there.
void PosProcessamentoExtracaoLog(std::size_t capacidadeCodigo);

// Clears BufferDecodificado; then, when the reply holds `marcador` anywhere
// and has at least k '|', decodes the field after the k-th '|'.
void PassoDocumento(const char* marcador, std::size_t k);

// The last fiscal session's reply is a stored sale (06...) or cancellation
// (07...) in its own layout, or a reply of the standard layout: the message
// follows the layout, and the document of a successful sale or
// cancellation is decoded.
void PosProcessamentoUltimaSessao(std::size_t capacidadeCodigo);
