#include "sim/estado/eventos.h"

#include "sim/documentos/data_hora.h"

namespace satsim {

namespace {

constexpr size_t kMaiorCampo = 64;

std::string Limpo(std::string_view t) {
  std::string s;
  for (size_t i = 0; i < t.size() && i < kMaiorCampo; ++i) {
    const unsigned char b = static_cast<unsigned char>(t[i]);
    s.push_back(b >= 0x20 && b < 0x7F && b != ';' ? static_cast<char>(b) : '?');
  }
  return s;
}

}  // namespace

void RegistraEvento(MemoriaSat& m, std::time_t instante,
                    std::string_view sessao, std::string_view comando,
                    std::string_view resultado) {
  m.eventos.push_back(FormataDataHora(instante).timeStamp + ";" +
                      Limpo(sessao) + ";" + Limpo(comando) + ";" +
                      Limpo(resultado));
  while (m.eventos.size() > kEventosGuardados) m.eventos.pop_front();
}

std::string TextoEventos(const MemoriaSat& m) {
  std::string t;
  for (const std::string& linha : m.eventos) t.append(linha).append("\r\n");
  return t;
}

}  // namespace satsim
