// A reply text as a host splits it: the fields between the '|' (a closing
// '|' leaves an empty last field).
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> CamposResposta(const std::string& resposta) {
  std::vector<std::string> campos(1);
  for (char c : resposta) {
    if (c == '|')
      campos.emplace_back();
    else
      campos.back() += c;
  }
  return campos;
}
