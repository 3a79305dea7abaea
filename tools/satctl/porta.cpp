#include "porta.h"

#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "satqelmo.h"

namespace satctl {

namespace {

// The link's number: any one, the directory holds nothing else.
constexpr int kNumeroLink = 1;

bool SoDigitos(std::string_view t) {
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return !t.empty();
}

// COM<n> fits the library's nine-character port name up to COM999999.
bool LeNumeroPorta(std::string_view texto, int* numero) {
  if (!SoDigitos(texto) || texto.size() > 6) return false;
  std::from_chars(texto.data(), texto.data() + texto.size(), *numero);
  return true;
}

std::string Absoluto(const std::string& caminho) {
  if (!caminho.empty() && caminho[0] == '/') return caminho;
  char atual[PATH_MAX];
  if (getcwd(atual, sizeof atual) == nullptr) return caminho;
  return std::string(atual) + "/" + caminho;
}

}  // namespace

bool LePorta(const std::optional<std::string>& texto,
             const std::string& diretorioDispositivos, Porta* porta,
             std::string* erro) {
  *porta = Porta{};
  if (!texto) return true;
  const std::string& t = *texto;
  if (LeNumeroPorta(t, &porta->numero) ||
      (t.starts_with("COM") && LeNumeroPorta(t.substr(3), &porta->numero))) {
    porta->tipo = Porta::Tipo::numero;
    return true;
  }
  // A number, or COM and digits, beyond COM999999 names no port.
  if (t.empty() || SoDigitos(t) || t.starts_with("COM") || t == "." ||
      t == "..") {
    *erro = "porta inválida: " + t;
    return false;
  }
  porta->tipo = Porta::Tipo::dispositivo;
  porta->caminho = t.find('/') != std::string::npos
                       ? Absoluto(t)
                       : diretorioDispositivos + "/" + t;
  return true;
}

std::string DiretorioDispositivos() {
  const char* d = std::getenv("SATQELMO_DEV_DIR");
  return Absoluto(d != nullptr && d[0] != '\0' ? d : "/dev");
}

bool NomeiaPorta(const Porta& porta, DiretorioPrivado* diretorio,
                 std::string* erro) {
  switch (porta.tipo) {
    case Porta::Tipo::automatica:
      return true;
    case Porta::Tipo::numero:
      AbreSerialSAT(porta.numero, 0, 0, 0, 0);
      return true;
    case Porta::Tipo::dispositivo:
      break;
  }
  const std::string link = "dev/COM" + std::to_string(kNumeroLink);
  if (diretorio == nullptr || !diretorio->CriaDiretorio("dev", erro) ||
      !diretorio->CriaLink(porta.caminho, link, erro))
    return false;
  setenv("SATQELMO_DEV_DIR", diretorio->Dentro("dev").c_str(), 1);
  AbreSerialSAT(kNumeroLink, 0, 0, 0, 0);
  return true;
}

}  // namespace satctl
