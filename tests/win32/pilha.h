// Calls a function with 32-bit arguments pushed as a 32-bit Windows host
// pushes them, and measures how many argument bytes the function took off
// the stack on return: all of them under __stdcall, none under __cdecl.
#pragma once

#include <cstdint>
#include <vector>

std::uint32_t BytesRetiradosDaPilha(
    void* funcao, const std::vector<std::uint32_t>& argumentos);
