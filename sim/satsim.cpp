// satsim: SAT devices on pseudo-terminals, for hosts tested without hardware.
// Prints each device's pty path and link, then serves until SIGINT, SIGTERM
// or the end of a piped standard input.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim/cripto/cripto.h"
#include "sim/cripto/material.h"
#include "sim/documentos/certificado_der.h"
#include "sim/opcoes.h"
#include "sim/simulador.h"

namespace {

// Standard input ends the run only when a parent holds it as a pipe or a
// socket; a terminal or /dev/null does not.
bool VigiaEntrada() {
  struct stat st {};
  return fstat(STDIN_FILENO, &st) == 0 &&
         (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// Waits for a signal or the end of standard input.
void Aguarda(int sinais, bool vigiaEntrada) {
  for (;;) {
    pollfd fds[2] = {{sinais, POLLIN, 0},
                     {vigiaEntrada ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    if (fds[1].revents != 0) {
      char lixo[4096];
      const ssize_t k = read(STDIN_FILENO, lixo, sizeof lixo);
      if (k == 0 || (k < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
  }
}

// --grava: appends each request frame received to a file, written and
// flushed on the device's thread before the frame is answered.
class GravadorQuadros {
 public:
  bool Abre(const std::string& caminho) {
    arquivo_ = std::fopen(caminho.c_str(), "ab");
    return arquivo_ != nullptr;
  }
  ~GravadorQuadros() {
    if (arquivo_ != nullptr) std::fclose(arquivo_);
  }
  GravadorQuadros() = default;
  GravadorQuadros(const GravadorQuadros&) = delete;
  GravadorQuadros& operator=(const GravadorQuadros&) = delete;

  void Grava(const std::vector<uint8_t>& quadro) {
    if (arquivo_ == nullptr) return;
    std::fwrite(quadro.data(), 1, quadro.size(), arquivo_);
    std::fflush(arquivo_);
  }

 private:
  std::FILE* arquivo_ = nullptr;
};

// A whole file, at most 1 MiB; false when it cannot be read.
bool LeArquivo(const std::string& caminho, std::string* conteudo) {
  std::FILE* f = std::fopen(caminho.c_str(), "rb");
  if (f == nullptr) return false;
  char bloco[65536];
  size_t n;
  while ((n = std::fread(bloco, 1, sizeof bloco, f)) > 0 &&
         conteudo->size() <= (1u << 20))
    conteudo->append(bloco, n);
  const bool certo = !std::ferror(f) && conteudo->size() <= (1u << 20);
  std::fclose(f);
  return certo;
}

// --chave-privada and --certificado: the key and certificate every device
// signs with from now on. False with the reason in *erro.
bool TrocaMaterial(const satsim::OpcoesSatsim& o, std::string* erro) {
  if (o.arquivoChave.empty()) return true;
  std::string chavePem, certificadoPem;
  if (!LeArquivo(o.arquivoChave, &chavePem)) {
    *erro = o.arquivoChave + ": ilegível";
    return false;
  }
  if (!LeArquivo(o.arquivoCertificado, &certificadoPem)) {
    *erro = o.arquivoCertificado + ": ilegível";
    return false;
  }
  const auto chave = satsim::ChavePkcs1DoPem(chavePem);
  if (!chave) {
    *erro = o.arquivoChave + ": não é uma chave RSA em PEM";
    return false;
  }
  const auto certificado = satsim::DerDoCertificadoTexto(certificadoPem);
  if (!certificado || !satsim::LeCertificadoDer(*certificado)) {
    *erro = o.arquivoCertificado + ": não é um certificado em PEM";
    return false;
  }
  if (!satsim::ChaveDoCertificado(*chave, *certificado)) {
    *erro = o.arquivoCertificado + ": não é o certificado da chave " +
            o.arquivoChave;
    return false;
  }
  satsim::cripto::SubstituiMaterial(*chave, *certificado);
  const uint8_t teste[] = {'s', 'a', 't'};
  if (satsim::cripto::AssinaRsaSha256(teste).empty()) {
    *erro = o.arquivoChave + ": a chave não assina";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> argumentos(argv + 1, argv + argc);
  satsim::OpcoesSatsim opcoes;
  std::string erro;
  if (!satsim::LeOpcoes(argumentos, &opcoes, &erro)) {
    std::fprintf(stderr, "satsim: %s\nVeja satsim --help.\n", erro.c_str());
    return 2;
  }
  if (opcoes.ajuda) {
    std::fputs(satsim::TextoAjuda().c_str(), stdout);
    return 0;
  }
  if (!TrocaMaterial(opcoes, &erro)) {
    std::fprintf(stderr, "satsim: %s\n", erro.c_str());
    return 1;
  }

  // Blocked before the device's thread starts, so that only signalfd sees
  // them.
  sigset_t conjunto;
  sigemptyset(&conjunto);
  sigaddset(&conjunto, SIGINT);
  sigaddset(&conjunto, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &conjunto, nullptr);
  signal(SIGPIPE, SIG_IGN);
  const int sinais = signalfd(-1, &conjunto, SFD_CLOEXEC);
  if (sinais < 0) {
    std::perror("satsim: signalfd");
    return 1;
  }

  const bool varios = opcoes.dispositivos.size() > 1;
  std::vector<std::unique_ptr<GravadorQuadros>> gravadores;
  std::vector<std::unique_ptr<satsim::Simulador>> sims;
  for (satsim::OpcoesDispositivo& d : opcoes.dispositivos) {
    auto gravador = std::make_unique<GravadorQuadros>();
    if (!d.arquivoQuadros.empty() && !gravador->Abre(d.arquivoQuadros)) {
      std::perror(("satsim: " + d.arquivoQuadros).c_str());
      return 1;
    }
    satsim::ConfiguracaoSimulador& c = d.configuracao;
    const std::string prefixo =
        varios ? "[" + c.dispositivo.numeroSerie + "] " : "";
    GravadorQuadros* g = gravador.get();
    const bool verboso = opcoes.verboso;
    c.quadroRecebido = [g](const std::vector<uint8_t>& q) { g->Grava(q); };
    // Lines that tell of a state file not written go out in any case.
    c.registro = [verboso, prefixo](const std::string& linha) {
      if (verboso || linha.rfind("!! ", 0) == 0)
        std::fprintf(stderr, "satsim: %s%s\n", prefixo.c_str(), linha.c_str());
    };
    auto sim = satsim::Simulador::Inicia(c, &erro);
    if (!sim) {
      std::fprintf(stderr, "satsim: %s%s\n", prefixo.c_str(), erro.c_str());
      return 1;
    }
    gravadores.push_back(std::move(gravador));
    sims.push_back(std::move(sim));
  }
  for (const auto& sim : sims)
    std::printf("%s\n%s\n", sim->CaminhoPty().c_str(), sim->Link().c_str());
  std::fflush(stdout);

  Aguarda(sinais, !opcoes.ignoraEntrada && VigiaEntrada());
  // The newest first, so that the directories of the device tree they share
  // are empty when the first device removes them.
  for (auto s = sims.rbegin(); s != sims.rend(); ++s) (*s)->Para();
  close(sinais);
  return 0;
}
