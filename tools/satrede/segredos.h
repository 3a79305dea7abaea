// Secrets kept as hashes: tokens (random, long) as SHA-256, the
// administrator's password as PBKDF2-HMAC-SHA256 with a salt. Checked in
// constant time; the clear text is never kept.
//   sha256$<hex>
//   pbkdf2-sha256$<iterations>$<salt hex>$<hex>
#pragma once

#include <string>
#include <string_view>

namespace satrede {

std::string HashToken(std::string_view token);
std::string HashSenha(std::string_view senha, int iteracoes = 20000);
// A new random token (32 bytes, hexadecimal).
std::string GeraToken();

// Whether `hash` is in one of the two forms above.
bool HashValido(std::string_view hash);
// Whether `segredo` matches `hash`; false for a malformed hash.
bool ConfereSegredo(std::string_view segredo, std::string_view hash);

// Overwrites a secret's bytes (a command-line argument, say).
void Apaga(char* texto);

}  // namespace satrede
