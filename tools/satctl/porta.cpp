/*
 * Turns the text of --porta into a Porta, points the library at that port, and explains a failed
 * open. LePorta sorts the text into a number or a device, and NomeiaPorta acts on that kind: a
 * number goes straight to AbreSerialSAT, a device first gets a link in the private directory.
 * DescreveFalhaAbertura comes after a failure and probes the port again for the cause.
 */
#include "porta.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "plataforma/plataforma.h"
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
  // At most six digits keep the value within an int, so from_chars cannot overflow and its result
  // needs no check.
  if (!SoDigitos(texto) || texto.size() > 6) return false;
  std::from_chars(texto.data(), texto.data() + texto.size(), *numero);
  return true;
}

// "COM" as the library writes it; on Windows, where names ignore case,
// also "com" and "Com".
bool PrefixoCom(std::string_view t) {
  if (t.size() < 3) return false;
  if (t.starts_with("COM")) return true;
  if (PortaPorCaminho()) return false;
  // Clearing bit 0x20 turns an ASCII lower-case letter into its capital: 'c' (0x63) becomes 'C'
  // (0x43).
  for (std::size_t i = 0; i < 3; ++i)
    if ((t[i] & ~0x20) != "COM"[i]) return false;
  return true;
}

}  // namespace

bool LePorta(const std::optional<std::string>& texto,
             const std::string& diretorioDispositivos, Porta* porta,
             std::string* erro) {
  *porta = Porta{};
  if (!texto) return true;
  const std::string& t = *texto;
  // LeNumeroPorta writes the number only when it accepts the text, so a refused first try leaves 0
  // for the second, which reads "COM3" from its "3".
  if (LeNumeroPorta(t, &porta->numero) ||
      (PrefixoCom(t) && LeNumeroPorta(t.substr(3), &porta->numero))) {
    porta->tipo = Porta::Tipo::numero;
    return true;
  }
  // A number, or COM and digits, beyond COM999999 names no port.
  if (t.empty() || SoDigitos(t) || PrefixoCom(t) || t == "." || t == "..") {
    *erro = "porta inválida: " + t;
    return false;
  }
  if (!PortaPorCaminho()) {
    *erro = "porta inválida: " + t + " (no Windows, a porta é N ou COMN)";
    return false;
  }
  porta->tipo = Porta::Tipo::dispositivo;
  // With "/dev" as the directory, "ttyACM0" becomes "/dev/ttyACM0".
  porta->caminho = t.find('/') != std::string::npos
                       ? CaminhoAbsoluto(t)
                       : diretorioDispositivos + "/" + t;
  return true;
}

std::string DiretorioDispositivos() {
  const char* d = std::getenv("SATQELMO_DEV_DIR");
  return CaminhoAbsoluto(d != nullptr && d[0] != '\0' ? d : "/dev");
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
  // From here on DiretorioDispositivos gives the private directory too, so LePorta has to get the
  // real one before this call.
  DefineVariavel("SATQELMO_DEV_DIR", diretorio->Dentro("dev"));
  AbreSerialSAT(kNumeroLink, 0, 0, 0, 0);
  return true;
}

std::string DescreveFalhaAbertura(const Porta& porta,
                                  const std::string& portaAchada) {
  std::string nome, caminho;
  switch (porta.tipo) {
    case Porta::Tipo::automatica:
      if (portaAchada.empty())
        return "a busca automática não achou nenhum SAT (USB 0525:A4A7, "
               "revisão 2499); dê a porta com --porta";
      nome = portaAchada;
      caminho = CaminhoPorta(portaAchada);
      break;
    case Porta::Tipo::numero:
      nome = "COM" + std::to_string(porta.numero);
      caminho = CaminhoPorta(nome);
      break;
    case Porta::Tipo::dispositivo:
      caminho = porta.caminho;
      break;
  }
  // This tries the port now, after the library's failure, so the cause may have gone meanwhile; an
  // empty answer means just that.
  std::string causa = CausaFalhaPorta(caminho);
  if (causa.empty()) causa = "a porta abre agora: tente de novo";
  const std::string onde =
      nome.empty() ? caminho
                   : nome + (PortaPorCaminho() ? " (" + caminho + ")" : "");
  return "não abriu a porta " + onde + ": " + causa;
}

}  // namespace satctl
