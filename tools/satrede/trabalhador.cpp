#include "trabalhador.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "canal.h"
#include "estado.h"
#include "funcoes.h"
#include "gravador_estado.h"
#include "plataforma/plataforma.h"
#include "satqelmo.h"

namespace satrede {
namespace {

struct Trabalhador {
  int emUso = 0;  // the last session drawn
  std::string codigo;
  std::string arquivo;
  EstadoTrabalhador estado;
  std::unique_ptr<GravadorEstado> gravador;
  int marcaGravada = 0;  // sessions up to it may go out: it is on disk
  // The next block's mark, asked to be written down (its ticket), or 0.
  unsigned long long reserva = 0;
  int marcaReservada = 0;
};

Trabalhador t;
// The transport code of a reply the worker made itself, or -1.
int32_t transporteProprio = -1;

// Why the command was not sent: the state could not be written.
std::string falhaEstado;

// Waits for a write of the state; false, and why, when it failed.
bool Espera(unsigned long long pedido) {
  std::string erro;
  if (t.gravador->Gravado(pedido, true, &erro)) return true;
  std::fprintf(stderr, "satrede: estado n\xc3\xa3o gravado: %s\n",
               erro.c_str());
  falhaEstado = "estado do servidor n\xc3\xa3o gravado: " + erro;
  return false;
}

bool Grava() { return Espera(t.gravador->Pede(t.estado)); }

// Sessions left to draw under the mark on disk.
int Restantes() { return SessoesAte(t.emUso, t.marcaGravada); }

// Draws the next session, under a mark written down before it is used; -1
// when the mark cannot be written, and then nothing may be sent (a restart
// could draw the same number again).
int NovaSessao(int caixa) {
  std::string erro;
  if (t.reserva != 0) {
    if (t.gravador->Gravado(t.reserva, false, &erro)) {
      t.marcaGravada = t.marcaReservada;
      t.reserva = 0;
    } else if (!erro.empty()) {
      t.reserva = 0;  // it failed: asked again below
    }
  }
  // Half-way through a block the next one is written down, while the device
  // goes on working: a block seldom has to wait for the disk.
  if (t.reserva == 0 && Restantes() <= kBlocoSessoes / 2) {
    t.marcaReservada = SessaoAdiante(t.marcaGravada, kBlocoSessoes);
    t.estado.ultimaSessao = t.marcaReservada;
    t.reserva = t.gravador->Pede(t.estado);
  }
  if (Restantes() == 0) {
    const bool certo = Espera(t.reserva);
    t.reserva = 0;
    if (!certo) return -1;
    t.marcaGravada = t.marcaReservada;
  }
  t.emUso = SessaoSeguinte(t.emUso);
  RegistraDono(&t.estado, t.emUso, caixa);
  return t.emUso;
}

int32_t Transporte() {
  char registro[SATQELMO_TAMANHO_STATUS];
  CodigoErro(registro);
  int32_t codigo;
  std::memcpy(&codigo, registro, sizeof codigo);
  return codigo;
}

char Seis[16];
const char* SeisDigitos(int n) {
  std::snprintf(Seis, sizeof Seis, "%06d", n);
  return Seis;
}

// Whether a ConsultarNumeroSessao reply is the stored reply of `sessao`, a
// command of the result family `familia` ("06" sale, "07" cancellation).
bool Guardada(const std::string& r, int sessao, const char* familia) {
  return CampoResposta(r, 0) == SeisDigitos(sessao) &&
         CampoResposta(r, 1).rfind(familia, 0) == 0;
}

bool FamiliaFiscal(const std::string& r, const char** familia) {
  const std::string c = CampoResposta(r, 1);
  if (c.rfind("06", 0) == 0)
    *familia = "06";
  else if (c.rfind("07", 0) == 0)
    *familia = "07";
  else
    return false;
  return true;
}

std::string ConsultaSessao(int caixa, int sessao) {
  const int s = NovaSessao(caixa);
  if (s < 0) return {};
  return ConsultarNumeroSessao(s, t.codigo.c_str(), sessao);
}

// A new code whose answer was lost: the device's status tells which code
// it takes now.
void ResolvePendente() {
  if (t.estado.pendente.empty()) return;
  for (const std::string* c : {&t.codigo, &t.estado.pendente}) {
    const int s = NovaSessao(-1);
    if (s < 0) return;
    const std::string r = ConsultarStatusOperacional(s, c->c_str());
    if (Transporte() != 0) return;  // the device is away: ask again later
    if (CampoResposta(r, 1) == "10000") {
      t.codigo = *c;
      t.estado.codigo = *c;
      t.estado.pendente.clear();
      Grava();
      return;
    }
  }
}

// A sale or a cancellation: remembered as in doubt before it goes; after a
// time-out, the device is asked whether it did the work.
std::string ExecutaFiscal(const Funcao& f, const Mensagem& m, int caixa,
                          int* sessao) {
  *sessao = NovaSessao(caixa);
  t.estado.caixas[caixa].duvida = *sessao;
  if (*sessao < 0 || !Grava()) {
    t.estado.caixas[caixa].duvida = -1;
    return {};
  }
  const char* codigo = t.codigo.c_str();
  std::string r =
      f.caminho == "enviardadosvenda"
          ? EnviarDadosVenda(*sessao, codigo, Campo(m, "dados_venda").c_str())
          : CancelarUltimaVenda(*sessao, codigo, Campo(m, "chave_cfe").c_str(),
                                Campo(m, "dados_cancelamento").c_str());
  const int32_t transporte = Transporte();
  FiscalCaixa& fc = t.estado.caixas[caixa];
  const char* familia = f.caminho == "enviardadosvenda" ? "06" : "07";
  if (transporte == SATQELMO_CODIGO_TEMPO_ESGOTADO) {
    const std::string consulta = ConsultaSessao(caixa, *sessao);
    if (Guardada(consulta, *sessao, familia)) {
      r = consulta;
      fc.ultima = *sessao;
      fc.duvida = -1;
    } else if (Transporte() == 0) {
      fc.duvida = -1;  // the device answered: it never did this one
    }
  } else if (transporte == 0) {
    fc.ultima = *sessao;
    fc.duvida = -1;
  } else {
    fc.duvida = -1;  // nothing complete reached the device
  }
  Grava();
  return r;
}

// The checkout's own last fiscal session, never another checkout's.
std::string UltimaSessaoFiscal(int caixa, int* sessao) {
  FiscalCaixa& fc = t.estado.caixas[caixa];
  if (fc.duvida >= 0) {
    *sessao = NovaSessao(caixa);
    if (*sessao < 0) return {};
    const std::string r =
        ConsultarNumeroSessao(*sessao, t.codigo.c_str(), fc.duvida);
    const char* familia = nullptr;
    if (Transporte() != 0) return r;
    if (FamiliaFiscal(r, &familia) &&
        CampoResposta(r, 0) == SeisDigitos(fc.duvida)) {
      fc.ultima = fc.duvida;
      fc.duvida = -1;
      Grava();
      return r;
    }
    fc.duvida = -1;
    Grava();
  }
  *sessao = NovaSessao(caixa);
  if (*sessao < 0) return {};
  if (fc.ultima < 0) {
    transporteProprio = 0;
    return std::string(SeisDigitos(*sessao)) +
           "|19003|N\xe3o existe sess\xe3o fiscal||";
  }
  return ConsultarNumeroSessao(*sessao, t.codigo.c_str(), fc.ultima);
}

std::string Executa(const Funcao& f, const Mensagem& m, int caixa,
                    int* sessao) {
  if (f.fiscal) return ExecutaFiscal(f, m, caixa, sessao);
  if (f.caminho == "consultarultimasessaofiscal")
    return UltimaSessaoFiscal(caixa, sessao);
  const char* codigo = t.codigo.c_str();
  auto texto = [&](const char* nome) { return Campo(m, nome).c_str(); };
  auto inteiro = [&](const char* nome) {
    return static_cast<int32_t>(CampoInteiro(m, nome, 0));
  };
  if (f.caminho == "trocarcodigodeativacao") {
    const int32_t opcao = inteiro("opcao");
    const std::string novo = Campo(m, "novo_codigo_ativacao");
    // Written down before it goes, so that a stop in between never loses
    // the code the device may have taken.
    t.estado.pendente = novo;
    if (!Grava() || (*sessao = NovaSessao(caixa)) < 0) {
      t.estado.pendente.clear();
      return {};
    }
    const std::string r = TrocarCodigoDeAtivacao(
        *sessao, opcao == 2 ? texto("codigo_emergencia") : codigo, opcao,
        novo.c_str(), novo.c_str());
    if (CampoResposta(r, 1) == "18000") {
      t.codigo = novo;
      t.estado.codigo = novo;
      t.estado.pendente.clear();
      Grava();
    } else if (Transporte() == 0) {
      t.estado.pendente.clear();
      Grava();
    } else {
      ResolvePendente();
    }
    return r;
  }
  *sessao = NovaSessao(caixa);
  if (*sessao < 0) return {};
  const int s = *sessao;
  if (f.caminho == "ativarsat")
    return AtivarSAT(s, inteiro("tipo_certificado"), codigo, texto("cnpj"),
                     inteiro("codigo_uf"));
  if (f.caminho == "comunicarcertificadoicpbrasil")
    return ComunicarCertificadoICPBRASIL(s, codigo, texto("certificado"));
  if (f.caminho == "consultarsat") return ConsultarSAT(s);
  if (f.caminho == "consultarstatusoperacional")
    return ConsultarStatusOperacional(s, codigo);
  if (f.caminho == "atualizarsoftwaresat")
    return AtualizarSoftwareSAT(s, codigo);
  if (f.caminho == "extrairlogs") return ExtrairLogs(s, codigo);
  if (f.caminho == "bloquearsat") return BloquearSAT(s, codigo);
  if (f.caminho == "desbloquearsat") return DesbloquearSAT(s, codigo);
  if (f.caminho == "testefimafim")
    return TesteFimAFim(s, codigo, texto("dados_venda"));
  if (f.caminho == "consultarnumerosessao")
    return ConsultarNumeroSessao(s, codigo, inteiro("numero_sessao"));
  if (f.caminho == "configurarinterfacederede")
    return ConfigurarInterfaceDeRede(s, codigo, texto("configuracao"));
  if (f.caminho == "associarassinatura")
    return AssociarAssinatura(s, codigo, texto("sequencia_cnpj"),
                              texto("assinatura_ac"));
  return std::string(SeisDigitos(s)) + "|9999|Fun\xe7\xe3o desconhecida";
}

// Names the device's port for the library.
bool NomeiaPorta(const Mensagem& inicio, std::string* erro) {
  const std::string& nome = Campo(inicio, "nome_porta");
  if (!nome.empty()) {
    // COM<n> as it is; another name through the platform.
    if (nome.size() > 3 && nome.compare(0, 3, "COM") == 0 &&
        nome.find_first_not_of("0123456789", 3) == std::string::npos &&
        nome.size() <= 9) {
      AbreSerialSAT(std::atoi(nome.c_str() + 3), 0, 0, 0, 0);
      return true;
    }
    return NomeiaPortaEncontrada(nome, erro);
  }
  if (inicio.count("porta"))
    AbreSerialSAT(static_cast<int32_t>(CampoInteiro(inicio, "porta", 0)), 0, 0,
                  0, 0);
  return true;
}

}  // namespace

int ExecutaTrabalhador(CanalTrabalhador fd) {
  // A stop signal goes to the front end, which closes this worker's socket
  // once the command under way has ended: a sale is never cut in half.
  IgnoraSinaisDeParada();
  const auto inicio = RecebeMensagem(fd);
  if (!inicio) return 2;
  std::string erro;
  t.codigo = Campo(*inicio, "codigo");
  t.arquivo = Campo(*inicio, "arquivo_estado");
  if (!CarregaEstado(t.arquivo, &t.estado, &erro) ||
      !NomeiaPorta(*inicio, &erro)) {
    EnviaMensagem(fd, {{"erro", erro}});
    return 1;
  }
  if (!t.estado.codigo.empty()) t.codigo = t.estado.codigo;
  // Numbers up to the reserved mark may have gone out before a stop.
  t.emUso = t.marcaGravada = t.estado.ultimaSessao;
  t.gravador = std::make_unique<GravadorEstado>(t.arquivo);
  if (!EnviaMensagem(fd, {{"pronto", "1"}})) return 1;
  ResolvePendente();
  while (auto m = RecebeMensagem(fd)) {
    Mensagem r{{"id", Campo(*m, "id")}};
    const Funcao* f = BuscaFuncao(Campo(*m, "funcao"));
    const int caixa = static_cast<int>(CampoInteiro(*m, "caixa", -1));
    if (f == nullptr) {
      r["proibido"] = "fun\xc3\xa7\xc3\xa3o desconhecida";
    } else if (m->count("restrito") && f->caminho == "consultarnumerosessao" &&
               DonoSessao(t.estado, static_cast<int>(CampoInteiro(
                                        *m, "numero_sessao", -1))) != caixa) {
      r["proibido"] = "sess\xc3\xa3o de outro caixa";
    } else if (m->count("prazo_us") &&
               std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                       .count() > CampoInteiro(*m, "prazo_us", 0)) {
      r["expirou"] = "1";  // waited past its bound: never sent
    } else {
      const auto antes = std::chrono::steady_clock::now();
      int sessao = 0;
      falhaEstado.clear();
      const std::string retorno = Executa(*f, *m, caixa, &sessao);
      if (retorno.empty()) {
        // Nothing was sent: a reply of the library is never empty.
        r["falha"] = falhaEstado;
        if (!EnviaMensagem(fd, r)) break;
        continue;
      }
      r["retorno"] = retorno;
      r["transporte"] = std::to_string(
          transporteProprio >= 0 ? transporteProprio : Transporte());
      transporteProprio = -1;
      r["sessao"] = SeisDigitos(sessao);
      r["duracao_us"] =
          std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - antes)
                             .count());
    }
    if (!EnviaMensagem(fd, r)) break;
  }
  CloseSerial();
  DesfazPortaEncontrada();
  t.gravador.reset();  // after the writes asked
  return 0;
}

}  // namespace satrede
