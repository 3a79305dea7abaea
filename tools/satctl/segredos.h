// The activation code, the new code and its confirmation: from an option,
// else from the environment, else asked on the terminal with the echo off.
// satctl never prints them.
#pragma once

#include <optional>
#include <string>

namespace satctl {

// The option's value; else the variable `variavel` when set and not empty;
// else, when standard input is a terminal, a line read from it after
// `pergunta` on standard error, with the echo off. None when none gives it.
std::optional<std::string> LeSegredo(const std::optional<std::string>& opcao,
                                     const char* variavel,
                                     const char* pergunta);

}  // namespace satctl
