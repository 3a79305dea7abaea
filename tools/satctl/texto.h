// The library's Latin-1 texts shown as UTF-8: plainly, escaped for the
// terminal, or as JSON string contents.
#pragma once

#include <string>
#include <string_view>

namespace satctl {

// Every byte as the Latin-1 character it stands for, in UTF-8.
std::string Latin1ParaUtf8(std::string_view latin1);

// As Latin1ParaUtf8, with control characters (C0, DEL and C1) written as
// \xNN, so that a reply cannot move the cursor or reprogram the terminal.
std::string TextoTerminal(std::string_view latin1);

// The contents of a JSON string (without the quotes): '"' and '\\'
// escaped, control characters as \n, \t, ... or \u00NN, the rest UTF-8.
std::string TextoJson(std::string_view latin1);

}  // namespace satctl
