// The body clients send: application/x-www-form-urlencoded, decoded to the
// bytes each field carried.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "funcoes.h"

namespace satrede {

using Campos = std::map<std::string, std::string>;

// The fields, or none with the reason (in Portuguese) in *erro: a '%' not
// followed by two hexadecimal digits, or a field given twice.
std::optional<Campos> DecodificaFormulario(std::string_view corpo,
                                           std::string* erro);

// An integer written in decimal digits (a leading '-' allowed), within the
// bounds; none otherwise.
std::optional<long long> LeInteiro(std::string_view texto, long long minimo,
                                   long long maximo);

// Checks numero_caixa and the fields of `f`. Empty when the request is
// whole, otherwise what is wrong.
std::string ConfereCampos(const Funcao& f, const Campos& campos);

}  // namespace satrede
