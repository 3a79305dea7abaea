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

void RegistraInicio(MemoriaSat& m, std::time_t instante,
                    std::string_view numeroSerie) {
  const char* estado = m.ativacao != Ativacao::ativado ? "nao ativado"
                       : m.bloqueado                   ? "bloqueado"
                                                       : "em operacao";
  for (const std::string& texto :
       {"SAT " + std::string(numeroSerie) + " ligado",
        std::string("software basico 01.00.00, leiaute 00.08"),
        "estado " + std::string(estado)})
    RegistraEvento(m, instante, "000000", "inicializacao", texto);
}

std::string TextoEventos(const MemoriaSat& m) {
  std::string t;
  for (const std::string& linha : m.eventos) t.append(linha).push_back('\n');
  return t;
}

}  // namespace satsim
