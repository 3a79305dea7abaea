// UTF-8 and the wide characters of Windows' API, both ways; the system's
// text for an error code.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace satrede {

std::wstring Largo(std::string_view utf8);
std::string Utf8(std::wstring_view largo);
std::string MensagemDoSistema(DWORD codigo);

}  // namespace satrede
