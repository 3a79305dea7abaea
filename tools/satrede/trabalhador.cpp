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
#include "ultimas_respostas.h"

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
  UltimasRespostas ultimas;
  CanalTrabalhador canal = -1;
  std::string id;  // the command under way's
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

// Keeps the device's reply to a checkout's sale or cancellation (06xxx,
// 07xxx, of its own session) as the checkout's last, with the key of its
// last authorised sale: a new one for an authorised sale, none once
// cancelled (`cancelada`, the key the cancellation named), else the one it
// had. Another checkout's sale cancelled (by the administrator) shows the
// cancellation in that checkout's record too.
void GuardaResposta(int caixa, int sessao, const std::string& r,
                    const std::string& cancelada) {
  const char* familia = nullptr;
  if (!FamiliaFiscal(r, &familia) || CampoResposta(r, 0) != SeisDigitos(sessao))
    return;
  const std::string codigo = CampoResposta(r, 1);
  auto chaveDe = [&](int c) {
    auto it = t.ultimas.caixas.find(c);
    return it == t.ultimas.caixas.end() ? std::string() : it->second.chave;
  };
  std::string chave = chaveDe(caixa);
  if (codigo == "06000") chave = CampoResposta(r, 8);
  std::string erro;
  if (codigo == "07000") {
    for (auto& [dono, u] : t.ultimas.caixas)
      if (dono != caixa && !u.chave.empty() && u.chave == cancelada) {
        t.estado.caixas[dono].ultima = sessao;
        if (!GuardaUltima(&t.ultimas, dono, sessao, r, std::string(), &erro))
          std::fprintf(stderr, "satrede: %s\n", erro.c_str());
        break;  // the map may have changed
      }
    if (chave == cancelada || cancelada.empty()) chave.clear();
  }
  if (!GuardaUltima(&t.ultimas, caixa, sessao, r, chave, &erro))
    std::fprintf(stderr, "satrede: %s\n", erro.c_str());
}

// Tells the front end the command under way goes to the device now, under
// `sessao`: if this worker stops from here on, its outcome is resolved
// through the device, never refused as untouched.
bool Anuncia(int sessao) {
  return EnviaMensagem(
      t.canal,
      {{"id", t.id}, {"iniciado", "1"}, {"sessao", SeisDigitos(sessao)}});
}

// A sale or a cancellation: remembered as in doubt before it goes; after a
// time-out, the device is asked whether it did the work.
std::string ExecutaFiscal(const Funcao& f, const Mensagem& m, int caixa,
                          int* sessao, bool* emDuvida) {
  const bool venda = f.caminho == "enviardadosvenda";
  *sessao = NovaSessao(caixa);
  t.estado.caixas[caixa].duvida = *sessao;
  if (*sessao < 0 || !Grava()) {
    t.estado.caixas[caixa].duvida = -1;
    return {};
  }
  if (!Anuncia(*sessao)) {
    // The front end is gone: nothing goes to the device.
    t.estado.caixas[caixa].duvida = -1;
    Grava();
    falhaEstado = "o servidor parou";
    return {};
  }
  const char* codigo = t.codigo.c_str();
  std::string r =
      venda
          ? EnviarDadosVenda(*sessao, codigo, Campo(m, "dados_venda").c_str())
          : CancelarUltimaVenda(*sessao, codigo, Campo(m, "chave_cfe").c_str(),
                                Campo(m, "dados_cancelamento").c_str());
  const int32_t transporte = Transporte();
  FiscalCaixa& fc = t.estado.caixas[caixa];
  const char* familia = venda ? "06" : "07";
  bool feita = false;
  if (transporte == SATQELMO_CODIGO_TEMPO_ESGOTADO) {
    const std::string consulta = ConsultaSessao(caixa, *sessao);
    if (Guardada(consulta, *sessao, familia)) {
      r = consulta;
      feita = true;
    } else if (Transporte() == 0) {
      fc.duvida = -1;  // the device answered: it never did this one
    }
  } else if (transporte == 0) {
    feita = true;
  } else {
    fc.duvida = -1;  // nothing complete reached the device
  }
  if (feita) {
    // Kept before the answer leaves, and before the state says so.
    GuardaResposta(caixa, *sessao, r, venda ? "" : Campo(m, "chave_cfe"));
    fc.ultima = *sessao;
    fc.duvida = -1;
  }
  *emDuvida = fc.duvida >= 0;
  Grava();
  return r;
}

// The device's word on session `s` of `caixa` (the kept reply when it is
// of `s`): true with its reply when it did that sale or cancellation, kept
// then as the checkout's last when `guarda`; false with `*ausente` when it
// could not be asked (`*consulta`: the query's own session).
bool PerguntaSessao(int caixa, int s, bool guarda, std::string* r,
                    bool* ausente, int* consulta = nullptr) {
  *ausente = false;
  if (LeUltima(t.ultimas, caixa, s, r)) return true;
  const int q = NovaSessao(caixa);
  if (consulta != nullptr) *consulta = q;
  if (q < 0) {
    *ausente = true;
    return false;
  }
  *r = ConsultarNumeroSessao(q, t.codigo.c_str(), s);
  if (Transporte() != 0) {
    *ausente = true;
    return false;
  }
  const char* familia = nullptr;
  if (!FamiliaFiscal(*r, &familia) || CampoResposta(*r, 0) != SeisDigitos(s))
    return false;
  if (guarda) GuardaResposta(caixa, s, *r, std::string());
  return true;
}

// Settles the doubts: those of the state, and the sessions the front end
// names ("caixa:sessao,..."), the commands of a worker that stopped under
// them. Out: "resolvida_<session>" with the reply of each one the device
// did, "naofeita_<session>" for each it never did, "pendentes" the number
// it could not be asked about.
void ResolveDuvidas(const Mensagem& m, Mensagem* saida) {
  std::map<int, int> pedidas;  // session -> checkout
  const std::string& lista = Campo(m, "sessoes");
  for (size_t i = 0; i < lista.size();) {
    size_t fim = lista.find(',', i);
    if (fim == std::string::npos) fim = lista.size();
    const std::string par = lista.substr(i, fim - i);
    const size_t dois = par.find(':');
    if (dois != std::string::npos)
      pedidas[std::atoi(par.c_str() + dois + 1)] = std::atoi(par.c_str());
    i = fim + 1;
  }
  for (const auto& [caixa, fc] : t.estado.caixas)
    if (fc.duvida >= 0) pedidas[fc.duvida] = caixa;
  int pendentes = 0;
  bool fora = false;  // the device is away: the rest asked again later
  for (const auto& [s, caixa] : pedidas) {
    FiscalCaixa& fc = t.estado.caixas[caixa];
    // Kept as the checkout's last only when no later one is.
    const bool ultima = fc.duvida == s || fc.ultima == s || fc.ultima < 0;
    std::string r;
    bool ausente = false;
    if (fora ? LeUltima(t.ultimas, caixa, s, &r)
             : PerguntaSessao(caixa, s, ultima, &r, &ausente)) {
      (*saida)["resolvida_" + std::string(SeisDigitos(s))] = r;
      if (ultima) fc.ultima = s;
    } else if (fora || ausente) {
      fora = true;
      ++pendentes;
      continue;
    } else {
      (*saida)["naofeita_" + std::string(SeisDigitos(s))] = "1";
    }
    if (fc.duvida == s) fc.duvida = -1;
  }
  Grava();
  (*saida)["pendentes"] = std::to_string(pendentes);
}

// The checkout's own last fiscal reply, never another checkout's: the one
// kept, else the device's for its last session.
std::string UltimaSessaoFiscal(int caixa, int* sessao) {
  FiscalCaixa& fc = t.estado.caixas[caixa];
  std::string r;
  if (fc.duvida >= 0) {
    bool ausente = false;
    const int s = fc.duvida;
    if (PerguntaSessao(caixa, s, true, &r, &ausente, sessao)) {
      fc.ultima = s;
      fc.duvida = -1;
      Grava();
      *sessao = s;
      transporteProprio = 0;
      return r;
    }
    if (ausente) return *sessao < 0 ? std::string() : r;  // the error reply
    fc.duvida = -1;
    Grava();
  }
  if (fc.ultima >= 0 && LeUltima(t.ultimas, caixa, fc.ultima, &r)) {
    *sessao = fc.ultima;
    transporteProprio = 0;
    return r;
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

std::string Executa(const Funcao& f, const Mensagem& m, int caixa, int* sessao,
                    bool* emDuvida) {
  if (f.fiscal) return ExecutaFiscal(f, m, caixa, sessao, emDuvida);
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

// Whether `chave` is the key of the checkout's last authorised sale.
bool ChaveDoCaixa(int caixa, const std::string& chave) {
  auto it = t.ultimas.caixas.find(caixa);
  return it != t.ultimas.caixas.end() && !it->second.chave.empty() &&
         it->second.chave == chave;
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
  t.canal = fd;
  t.codigo = Campo(*inicio, "codigo");
  const std::string& diretorio = Campo(*inicio, "diretorio_estado");
  const std::string& nome = Campo(*inicio, "nome");
  t.arquivo = diretorio + "/" + nome + ".json";
  t.ultimas.prefixo = diretorio + "/" + nome;
  t.ultimas.maxBytes =
      static_cast<size_t>(CampoInteiro(*inicio, "ultimas_max_bytes", 0));
  t.ultimas.maxCaixas =
      static_cast<size_t>(CampoInteiro(*inicio, "ultimas_max_caixas", 0));
  // One process owns the device's files: a worker of an earlier front end
  // still ending its command is waited for.
  auto aguarda = [&](const std::string& dono) {
    std::fprintf(stderr,
                 "satrede: %s: aguardando o processo %s, que ainda o usa\n",
                 nome.c_str(), dono.c_str());
  };
  if (!TravaParaSempre(
          diretorio + "/" + nome + ".trava",
          static_cast<int>(CampoInteiro(*inicio, "espera_trava_ms", 0)),
          aguarda, &erro) ||
      !CarregaEstado(t.arquivo, &t.estado, &erro) ||
      !NomeiaPorta(*inicio, &erro)) {
    EnviaMensagem(fd, {{"erro", erro}});
    return 1;
  }
  RemoveTemporarios(diretorio, nome + ".");
  for (const auto& c : t.estado.caixas) CarregaUltima(&t.ultimas, c.first);
  if (!t.estado.codigo.empty()) t.codigo = t.estado.codigo;
  // Numbers up to the reserved mark may have gone out before a stop.
  t.emUso = t.marcaGravada = t.estado.ultimaSessao;
  t.gravador = std::make_unique<GravadorEstado>(t.arquivo);
  int duvidas = 0;
  for (const auto& c : t.estado.caixas) duvidas += c.second.duvida >= 0;
  if (!EnviaMensagem(fd,
                     {{"pronto", "1"}, {"duvidas", std::to_string(duvidas)}}))
    return 1;
  ResolvePendente();
  while (auto m = RecebeMensagem(fd)) {
    Mensagem r{{"id", Campo(*m, "id")}};
    t.id = Campo(*m, "id");
    const Funcao* f = BuscaFuncao(Campo(*m, "funcao"));
    const int caixa = static_cast<int>(CampoInteiro(*m, "caixa", -1));
    if (Campo(*m, "funcao") == FuncaoResolucao().caminho) {
      ResolveDuvidas(*m, &r);
    } else if (f == nullptr) {
      r["proibido"] = "fun\xc3\xa7\xc3\xa3o desconhecida";
    } else if (m->count("restrito") && f->caminho == "consultarnumerosessao" &&
               DonoSessao(t.estado, static_cast<int>(CampoInteiro(
                                        *m, "numero_sessao", -1))) != caixa) {
      r["proibido"] = "sess\xc3\xa3o de outro caixa";
    } else if (m->count("restrito") && f->caminho == "cancelarultimavenda" &&
               !ChaveDoCaixa(caixa, Campo(*m, "chave_cfe"))) {
      r["proibido"] =
          "a chave n\xc3\xa3o \xc3\xa9 a da \xc3\xbaltima venda "
          "autorizada deste caixa";
    } else if (m->count("prazo_us") &&
               std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                       .count() > CampoInteiro(*m, "prazo_us", 0)) {
      r["expirou"] = "1";  // waited past its bound: never sent
    } else {
      const auto antes = std::chrono::steady_clock::now();
      int sessao = 0;
      bool emDuvida = false;
      falhaEstado.clear();
      const std::string retorno = Executa(*f, *m, caixa, &sessao, &emDuvida);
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
      if (emDuvida) r["duvida"] = "1";  // to be resolved later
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
