// Calls a function with 32-bit arguments pushed as a 32-bit Windows host
// pushes them, and measures how many argument bytes the function took off
// the stack on return: all of them under __stdcall, none under __cdecl.
// Nothing on x64, which has one calling convention (the caller always
// restores its stack): there the function is not called.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

std::optional<std::uint32_t> BytesRetiradosDaPilha(
    void* funcao, const std::vector<std::uint32_t>& argumentos);
