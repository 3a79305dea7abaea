// The device's texts in UTF-8 for the JSON answers.
#pragma once

#include <string>
#include <string_view>

namespace satrede {

// Whether iconv knows the code page (the setting is checked at start).
bool PaginaConhecida(const std::string& pagina);

// `texto` from `pagina` (an iconv name, WINDOWS-1252 by default) to UTF-8.
// A byte the code page leaves undefined becomes U+FFFD, so the answer is
// always valid UTF-8 and no byte is silently dropped.
std::string ParaUtf8(std::string_view texto, const std::string& pagina);

}  // namespace satrede
