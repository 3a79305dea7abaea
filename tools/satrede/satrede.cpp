// satrede: one or more SATs shared by a shop's checkouts over HTTP.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "configuracao.h"
#include "dispositivos.h"
#include "estado.h"
#include "plataforma/plataforma.h"
#include "satqelmo.h"
#include "segredos.h"
#include "servidor.h"
#include "trabalhador.h"

namespace {

using namespace satrede;

// The port map, once, before any worker holds a port: each device named by
// its serial number gets the port that carries it.
bool MapeiaPortas(Configuracao* c, std::string* erro) {
  std::map<std::string, std::string> portas;  // serial -> port
  for (const auto& d : c->dispositivos) {
    // One answer can list several SATs, so a serial already found by an earlier device's query
    // needs no query of its own.
    if (d.serie.empty() || portas.count(d.serie)) continue;
    // A code changed through satrede is the device's now.
    EstadoTrabalhador estado;
    std::string ignorado;
    // The reason for a failed load is dropped on purpose: while estado.codigo is empty, the code
    // from the configuration is used instead.
    CarregaEstado(c->estado + "/" + d.nome + ".json", &estado, &ignorado);
    const std::string& codigo =
        estado.codigo.empty() ? d.codigo : estado.codigo;
    // A null answer only skips this device, whose serial may still turn up in another's map; the
    // loop after CloseSerial decides whether it is missing. The text is copied into a std::string
    // so that the C buffer can be freed at once.
    char* mapa = GetMapaPortasSAT(codigo.c_str());
    if (mapa == nullptr) continue;
    std::string texto(mapa);
    std::free(mapa);
    size_t inicio = 0;
    while (inicio < texto.size()) {
      // The text is a list of serial:port entries parted by semicolons. "111:COM3;222:COM5" gives
      // 111 -> COM3 and 222 -> COM5. For the last entry fim is npos, and substr cuts the oversized
      // length at the end of the text.
      const size_t fim = texto.find(';', inicio);
      const std::string entrada = texto.substr(inicio, fim - inicio);
      const size_t dois = entrada.find(':');
      if (dois != std::string::npos)
        portas.emplace(entrada.substr(0, dois), entrada.substr(dois + 1));
      if (fim == std::string::npos) break;
      inicio = fim + 1;
    }
  }
  CloseSerial();
  for (auto& d : c->dispositivos) {
    // Devices configured without a serial keep the port settings they came with.
    if (d.serie.empty()) continue;
    auto it = portas.find(d.serie);
    if (it == portas.end()) {
      *erro = "SAT de s\xc3\xa9rie " + d.serie + " n\xc3\xa3o encontrado";
      return false;
    }
    d.nomePorta = it->second;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ArgumentosUtf8(&argc, &argv);
  IgnoraEscritaSemLeitor();
  Configuracao cfg;
  Acao acao;
  std::string erro;
  // Tested before LeConfiguracao, because a worker is this same program started with an argument
  // meant for CanalDoTrabalhador, not for the configuration. Its settings stay at their defaults
  // here.
  if (argc >= 2 && std::string(argv[1]) == "--trabalhador")
    return ExecutaTrabalhador(CanalDoTrabalhador());
  if (!LeConfiguracao(argc, argv, &cfg, &acao, &erro)) {
    std::fprintf(stderr, "satrede: %s\n", erro.c_str());
    return 2;
  }
  // These actions print and leave before the state directory, the lock or a SAT is touched, so
  // they can run beside a working server.
  switch (acao) {
    case Acao::ajuda:
      std::fputs(TextoAjuda().c_str(), stdout);
      return 0;
    case Acao::hashSenha:
      std::printf("%s\n", HashSenha(LinhaDaEntrada()).c_str());
      return 0;
    case Acao::hashToken:
      std::printf("%s\n", HashToken(LinhaDaEntrada()).c_str());
      return 0;
    case Acao::geraToken: {
      const std::string token = GeraToken();
      std::printf("token %s\nhash  %s\n", token.c_str(),
                  HashToken(token).c_str());
      return 0;
    }
    default:
      break;
  }
  if (!PaginaConhecida(cfg.pagina)) {
    std::fprintf(stderr,
                 "satrede: p\xc3\xa1gina de c\xc3\xb3"
                 "digo desconhecida: %s\n",
                 cfg.pagina.c_str());
    return 2;
  }
  if (cfg.adminAberto)
    std::fprintf(stderr,
                 "satrede: AVISO: fun\xc3\xa7\xc3\xb5"
                 "es administrativas abertas "
                 "(--admin-aberto): qualquer um que alcance o servidor pode "
                 "bloquear o SAT ou trocar o seu c\xc3\xb3"
                 "digo de ativa\xc3\xa7\xc3\xa3o\n");
  AumentaLimiteDescritores();
  if (!PreparaDiretorioEstado(cfg.estado, &erro)) {
    std::fprintf(stderr, "satrede: %s\n", erro.c_str());
    return 1;
  }
  // One front end per state directory, for its whole life; an earlier one
  // still stopping is waited for.
  if (cfg.esperaTravaMs < 0)
    cfg.esperaTravaMs = static_cast<int>(
        PiorDuracao(*BuscaFuncao("cancelarultimavenda")).count());
  // Taken before the log is opened, the ports are mapped and the workers start, so that two front
  // ends on one state directory never reach those steps together.
  if (!TravaParaSempre(
          cfg.estado + "/satrede.trava", cfg.esperaTravaMs,
          [&](const std::string& dono) {
            std::fprintf(stderr,
                         "satrede: aguardando o processo %s, que usa o "
                         "estado em %s\n",
                         dono.c_str(), cfg.estado.c_str());
          },
          &erro)) {
    std::fprintf(stderr, "satrede: outro satrede usa o estado: %s\n",
                 erro.c_str());
    return 1;
  }
  Servico s;
  s.cfg = cfg;
  if (!cfg.registro.empty()) {
    s.registro = AbreParaAcrescentar(cfg.registro);
    if (s.registro == nullptr) {
      std::fprintf(stderr, "satrede: n\xc3\xa3o consegui abrir %s\n",
                   cfg.registro.c_str());
      return 1;
    }
  }
  // Works on s.cfg, not cfg, and must come before the loop below: each Dispositivo gets a copy of
  // its configuration, and a nomePorta set later would not reach it.
  if (!MapeiaPortas(&s.cfg, &erro)) {
    std::fprintf(stderr, "satrede: %s\n", erro.c_str());
    return 1;
  }
  for (const auto& d : s.cfg.dispositivos) {
    s.dispositivos.push_back(std::make_unique<Dispositivo>());
    s.dispositivos.back()->cfg = d;
  }
  // Serve runs only if the workers started. EncerraTrabalhadores is called on failure too, since
  // some workers may already be running when a later one fails.
  if (!IniciaTrabalhadores(&s, &erro) || !Serve(&s, &erro)) {
    std::fprintf(stderr, "satrede: %s\n", erro.c_str());
    EncerraTrabalhadores(&s);
    return 1;
  }
  EncerraTrabalhadores(&s);
  return 0;
}
