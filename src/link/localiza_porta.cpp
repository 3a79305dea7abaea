/*
 * Finds the port name of an attached SAT by matching instance and hardware ids in the platform's
 * device lists. LocalizaPortaSAT first runs DetectaSATUSB, which only logs the USB devices and
 * does not affect the result, then walks the list of ports. The first entry that passes the prefix
 * and key tests settles the search, with a name or with null.
 */
#include "link/localiza_porta.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "link/estado_porta.h"
#include "link/saida_padrao.h"
#include "platform/plataforma.h"
#include "state/log.h"

namespace {

constexpr char kRevisaoSAT[] = "USB\\VID_0525&PID_A4A7&REV_2499";
// Contem is case-sensitive, so the second spelling of the same id needs its own constant.
constexpr char kRevisaoSATMinusculas[] = "USB\\Vid_0525&Pid_a4a7&Rev_2499";
constexpr char kSemSAT[] =
    "VANTIX n\xe3o encontrou um SAT QELMO no barramento USB!\n";
constexpr char kSemSATRevisao[] =
    "VANTIX n\xe3o encontrou um SAT QELMO no barramento USB...!\n";

bool Contem(const std::string& texto, const char* trecho) {
  return texto.find(trecho) != std::string::npos;
}

}  // namespace

void DetectaSATUSB() {
  std::vector<DispositivoUSB> lista;
  if (!PlataformaListaUSB(lista)) {
    GravaLog("hDevInfo == INVALID_HANDLE_VALUE \n");
    return;
  }
  for (const DispositivoUSB& d : lista) {
    if (!d.temIdDispositivo) continue;
    GravaLog(d.idDispositivo.c_str());
    if (!Contem(d.idDispositivo, "VID_0525")) continue;
    if (!d.temDescricao || !d.temIdHardware) continue;
    GravaLog(d.primeiroIdHardware.c_str());
    if (Contem(d.primeiroIdHardware, kRevisaoSAT)) break;
  }
}

char* LocalizaPortaSAT() {
  DetectaSATUSB();
  GravaLog("getFirts\n");
  std::vector<DispositivoPorta> lista;
  if (!PlataformaListaPortas(lista)) {
    GravaLog(kSemSAT);
    return nullptr;
  }
  for (const DispositivoPorta& d : lista) {
    if (!d.temIdInstancia || !d.idInstancia.starts_with(kPrefixoInstanciaSAT))
      continue;
    // What follows the prefix is the serial: an id ending in "PID_A4A7\123" gives "123". It is
    // used only in the printed line.
    std::string serie = d.idInstancia.substr(kPrefixoInstanciaSAT.size());
    if (!d.chaveAbre) continue;
    // An entry without a hardware id is accepted on its instance prefix alone.
    if (d.temIdHardware) {
      GravaLog(d.primeiroIdHardware.c_str());
      if (!Contem(d.primeiroIdHardware, kRevisaoSAT) &&
          !Contem(d.primeiroIdHardware, kRevisaoSATMinusculas)) {
        GravaLog(kSemSATRevisao);
        // Another revision ends the search; later ports are not tried.
        return nullptr;
      }
    }
    // The SAT is found. A port name that cannot be read, or that does not
    // fit NomePorta, names no port: the open then fails rather than guess.
    if (!d.temNomePorta || d.nomePorta.empty() ||
        d.nomePorta.size() >= kTamanhoNomePorta)
      return nullptr;
    EscreveSaidaPadrao("Port: %s   Serial number: %s\n", d.nomePorta.c_str(),
                       serie.c_str());
    // The extra zeroed byte terminates the name, and calloc matches the free that AbrePortaSerial
    // calls on it.
    char* resultado =
        static_cast<char*>(std::calloc(d.nomePorta.size() + 1, 1));
    if (resultado != nullptr)
      std::memcpy(resultado, d.nomePorta.data(), d.nomePorta.size());
    return resultado;
  }
  return nullptr;
}
