// The primitives the secrets are built on, one implementation per platform
// (plataforma/<platform>/cripto.cpp): OpenSSL's libcrypto on Linux, CNG on
// Windows. Both give the same bytes, so a hash made on one checks on the
// other.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace satrede {

using Resumo = std::array<unsigned char, 32>;

Resumo Sha256(std::string_view dados);
Resumo Pbkdf2Sha256(std::string_view senha,
                    const std::vector<unsigned char>& sal, int iteracoes);
Resumo HmacSha256(const unsigned char* chave, size_t n, std::string_view dados);
// Random bytes from the system's generator; the process ends if it fails.
void BytesAleatorios(unsigned char* destino, size_t n);
// Whether n bytes match, in a time that does not depend on where they differ.
bool IguaisTempoConstante(const void* a, const void* b, size_t n);
// Overwrites n bytes in a way the compiler keeps.
void ApagaMemoria(void* p, size_t n);

}  // namespace satrede
