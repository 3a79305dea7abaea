// satctl's help text, in Portuguese (UTF-8).
#pragma once

#include <string>

namespace satctl {

// The whole help: usage, the commands of the table (and their older
// spellings), the options, the exit status and examples.
std::string TextoAjuda();

}  // namespace satctl
