// satrede's settings: the JSON configuration file, then the command line
// over it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace satrede {

struct ConfiguracaoDispositivo {
  std::string base = "/hub/v1";       // path prefix of its functions
  std::string nome;                   // its state file's name
  std::optional<int> porta;           // COM<n>, as AbreSerialSAT names it
  std::string serie;                  // found through the port map
  std::string codigo;                 // activation code
  std::map<int, std::string> tokens;  // checkout -> token hash
  std::string nomePorta;              // the port the map found for `serie`
};

struct Configuracao {
  std::string hostEscuta = "127.0.0.1";
  int portaEscuta = 8080;
  std::string estado = "/var/lib/satrede";
  std::string pagina = "WINDOWS-1252";
  size_t limiteCorpo = 5u << 20;  // a 1.5 MB sale URL-encoded, with room
  int tempoLeituraMs = 10000;
  int esperaExtraMs = 30000;
  int retryAfterS = 5;
  int intervaloStatusMs = 300000;
  // How long a client whose command's worker stopped under it waits for
  // the outcome to be settled through the device before it gets the
  // library's time-out reply.
  int esperaDuvidaMs = 15000;
  // The checkouts' kept last replies: at most so many bytes and checkouts.
  size_t ultimasMaxBytes = 64u << 20;
  size_t ultimasMaxCaixas = 100;
  // How long a new front end or worker waits for another process's lock
  // on the state; -1: the longest a sale or cancellation can take.
  int esperaTravaMs = -1;
  size_t conexoesMax = 256;  // clients' connections open at once
  std::string adminUsuario, adminSenhaHash, adminTokenHash;
  bool adminAberto = false;
  // The read-only status credential (health, metrics, the status page), and
  // the setting that leaves those open to anyone (acesso_saude.h).
  std::string saudeUsuario, saudeSenhaHash, saudeTokenHash;
  bool saudeAberta = false;
  std::string registro;  // the command log's file; empty: standard error
  std::string certificado, chave;  // HTTPS when both are set
  std::vector<ConfiguracaoDispositivo> dispositivos;
  // The status page's warning and alarm for the days without SEFAZ.
  int avisoSefazDias = 5, alarmeSefazDias = 9;

  bool AdminConfigurado() const {
    return !adminSenhaHash.empty() || !adminTokenHash.empty();
  }
  bool SaudeConfigurada() const {
    return !saudeSenhaHash.empty() || !saudeTokenHash.empty();
  }
};

enum class Acao { servir, ajuda, hashSenha, hashToken, geraToken, trabalhador };

// Reads argv (secrets in it are overwritten once read, so that other users'
// process listings do not show them), the file named by --config, and
// SATREDE_CODIGO. False with the reason in *erro.
bool LeConfiguracao(int argc, char** argv, Configuracao* c, Acao* acao,
                    std::string* erro);

std::string TextoAjuda();

}  // namespace satrede
