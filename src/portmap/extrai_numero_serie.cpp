#include "portmap/extrai_numero_serie.h"

#include <cstring>

namespace {

// Where the next field starts; null until a text is given.
char* Cursor = nullptr;

constexpr int kCampoCodigo = 1;
constexpr int kCampoNumeroSerie = 5;

// The field at the cursor, closed by the next '|' (which becomes a NUL), or
// null when no '|' follows: text after the last '|' is no field.
char* ProximoCampo() {
  if (Cursor == nullptr) return nullptr;
  char* barra = std::strchr(Cursor, '|');
  if (barra == nullptr) return nullptr;
  *barra = '\0';
  char* campo = Cursor;
  Cursor = barra + 1;
  return campo;
}

bool Branco(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// Whether the decimal number the text begins with (leading blanks, a sign,
// digits; no digits reads as 0) is a multiple of 1000. Only its last three
// digits decide, so a number of any length is read exactly.
bool MultiploDeMil(const char* texto) {
  while (Branco(*texto)) ++texto;
  if (*texto == '+' || *texto == '-') ++texto;
  int resto = 0;
  for (; *texto >= '0' && *texto <= '9'; ++texto)
    resto = (resto * 10 + (*texto - '0')) % 1000;
  return resto == 0;
}

}  // namespace

char* ExtraiNumeroSerie(char* texto) {
  if (texto != nullptr) Cursor = texto;
  for (int campo = 0;; ++campo) {
    char* valor = ProximoCampo();
    if (valor == nullptr) return nullptr;
    if (campo == kCampoCodigo && !MultiploDeMil(valor)) return nullptr;
    if (campo == kCampoNumeroSerie) return valor;
  }
}
