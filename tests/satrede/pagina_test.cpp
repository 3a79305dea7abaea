// The status page: who may see it (the health rule, and the loopback peer
// while nothing is configured), the files built into the program, and the
// JSON it reads. On Linux and under Wine.
#include "pagina/pagina.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "dispositivos.h"
#include "pagina/acesso_pagina.h"

namespace satrede {
namespace {

// Each row pairs a configuration, a credential and a peer address with the access expected of
// them. Only the named configurations differ from a default Configuracao, so a changed default
// would show up here first.
TEST(Pagina, AcessoPeloPontoRemotoEPelaCredencial) {
  Configuracao nada;
  Configuracao comSaude;
  comSaude.saudeSenhaHash = "pbkdf2-sha256$1000$00$00";
  Configuracao comToken;
  comToken.dispositivos.emplace_back();
  comToken.dispositivos.back().tokens[1] = "sha256$00";
  // A copy of comSaude with the flag added: the password is still set, yet the saude_aberta row
  // without a credential must be served.
  Configuracao aberta = comSaude;
  aberta.saudeAberta = true;
  // With no credential configured and a network peer, this row shows that the flag also lifts the
  // loopback limit that applies to nada.
  Configuracao abertaSemNada;
  abertaSemNada.saudeAberta = true;
  CredencialSaude nenhuma, saude, admin;
  saude.dada = admin.dada = true;
  saude.saude = true;
  admin.admin = true;
  struct Caso {
    const char* nome;
    const Configuracao* c;
    const CredencialSaude* credencial;
    const char* remoto;
    AcessoPagina esperado;
  };
  const Caso casos[] = {
      {"nada, local", &nada, &nenhuma, "127.0.0.1", AcessoPagina::servida},
      {"nada, 127/8", &nada, &nenhuma, "127.10.0.3", AcessoPagina::servida},
      {"nada, ::1", &nada, &nenhuma, "::1", AcessoPagina::servida},
      {"nada, mapeado", &nada, &nenhuma, "::ffff:127.0.0.1",
       AcessoPagina::servida},
      {"nada, rede", &nada, &nenhuma, "192.168.0.7", AcessoPagina::soLocal},
      {"nada, rede v6", &nada, &nenhuma, "fe80::1", AcessoPagina::soLocal},
      {"nada, mapeado da rede", &nada, &nenhuma, "::ffff:10.0.0.2",
       AcessoPagina::soLocal},
      {"nada, sem endereco", &nada, &nenhuma, "", AcessoPagina::soLocal},
      {"nada, 128", &nada, &nenhuma, "128.0.0.1", AcessoPagina::soLocal},
      {"saude, sem ela", &comSaude, &nenhuma, "127.0.0.1",
       AcessoPagina::pedeCredencial},
      {"saude, com ela, rede", &comSaude, &saude, "192.168.0.7",
       AcessoPagina::servida},
      {"saude, admin", &comSaude, &admin, "192.168.0.7", AcessoPagina::servida},
      {"tokens de caixa, sem credencial", &comToken, &nenhuma, "127.0.0.1",
       AcessoPagina::pedeCredencial},
      {"saude_aberta", &aberta, &nenhuma, "192.168.0.7", AcessoPagina::servida},
      {"saude_aberta sem nada", &abertaSemNada, &nenhuma, "192.168.0.7",
       AcessoPagina::servida},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(DecideAcessoPagina(*c.c, *c.credencial, c.remoto), c.esperado)
        << c.nome;
  // The refusal text has to tell the reader how to get in, so these three mentions are held fixed
  // while the rest of its wording may change.
  const std::string texto = TextoSoLocal();
  EXPECT_NE(texto.find("\"saude\""), std::string::npos);
  EXPECT_NE(texto.find("--hash-senha"), std::string::npos);
  EXPECT_NE(texto.find("proxy TLS"), std::string::npos);
}

TEST(Pagina, ArquivosEmbutidosPorCaminho) {
  std::string tipo;
  const ArquivoPagina* html = ArquivoDaPagina("/", &tipo);
  ASSERT_NE(html, nullptr);
  EXPECT_EQ(tipo, "text/html; charset=utf-8");
  // The literal is 15 characters long, so this compares the very start of the file: no byte order
  // mark or blank line may come before it.
  EXPECT_EQ(html->conteudo.substr(0, 15), "<!DOCTYPE html>");
  ASSERT_NE(ArquivoDaPagina("/pagina.js", &tipo), nullptr);
  EXPECT_EQ(tipo, "text/javascript; charset=utf-8");
  ASSERT_NE(ArquivoDaPagina("/pagina.css", &tipo), nullptr);
  EXPECT_EQ(tipo, "text/css; charset=utf-8");
  // The match is on the exact path: the HTML file answers to "/" and not to its own name, a
  // trailing slash is not dropped, and an empty path is not taken for "/".
  for (const char* outro : {"/pagina.html", "/x", "", "/pagina.js/"})
    EXPECT_EQ(ArquivoDaPagina(outro, &tipo), nullptr) << outro;
  // Nothing from elsewhere: no address of another host in any file.
  for (size_t i = 0; i < kNumeroArquivosPagina; ++i) {
    const std::string_view c = kArquivosPagina[i].conteudo;
    EXPECT_EQ(c.find("https://"), std::string_view::npos)
        << kArquivosPagina[i].nome;
    EXPECT_EQ(c.find("//cdn"), std::string_view::npos)
        << kArquivosPagina[i].nome;
    EXPECT_EQ(c.find("@import"), std::string_view::npos)
        << kArquivosPagina[i].nome;
  }
}

// Fills one device by hand, without a serial port or worker, and reads back the JSON the page
// would get.
TEST(Pagina, PainelDeCadaDispositivo) {
  Servico s;
  s.dispositivos.push_back(std::make_unique<Dispositivo>());
  Dispositivo& d = *s.dispositivos.back();
  d.cfg.base = "/hub/v1";
  d.cfg.porta = 3;
  d.serie = "900004019";
  Resultado r;
  r.caixa = 4;
  r.funcao = "EnviarDadosVenda";
  r.codigo = "06000";
  r.mensagem = "Emitido com sucesso";
  r.duracaoS = 0.2;
  const Agora agora = AgoraDoSistema();
  // The same agora is used for the minute expected below, so both come from one reading of the
  // clock.
  RegistraResultado(&d.atividade, r, agora, "2027-01-03T10:00:00.000-0300");
  MarcaAtivo(&d.atividade, true, "2027-01-03T10:00:00.000-0300");
  const auto j = nlohmann::json::parse(TextoPainel(s));
  // Nothing here sets these two limits, so 5 and 9 are the configuration's defaults.
  EXPECT_EQ(j["aviso_sefaz_dias"], 5);
  EXPECT_EQ(j["alarme_sefaz_dias"], 9);
  const auto& x = j["dispositivos"][0];
  EXPECT_EQ(x["serie"], "900004019");
  EXPECT_EQ(x["porta"], "COM3");
  // d.status was left unset: the panel gives null for a device with no status reply yet, and the
  // key is still usable by the page.
  EXPECT_TRUE(x["status"].is_null());
  EXPECT_EQ(x["desde"], "2027-01-03T10:00:00.000-0300");
  ASSERT_EQ(x["caixas"].size(), 1u);
  EXPECT_EQ(x["caixas"][0]["caixa"], 4);
  EXPECT_EQ(x["caixas"][0]["ultima"]["codigo"], "06000");
  EXPECT_EQ(x["caixas"][0]["comandos_hoje"], 1);
  // 60 minutes, oldest first, this one last with the command.
  ASSERT_EQ(x["minutos"].size(), 60u);
  // Integer division drops the seconds: a utc of 125 gives 125 / 60 * 60 = 120, the start of its
  // minute.
  EXPECT_EQ(x["minutos"][59]["inicio_utc"], agora.utc / 60 * 60);
  EXPECT_EQ(x["minutos"][59]["comandos"], 1);
  // The single 0.2 s command falls in the 0.1 to 0.25 s bucket, and the median is taken halfway
  // through it: 0.1 + 0.15 * 0.5 = 0.175. The exact duration is not kept, so 0.2 is not expected.
  EXPECT_DOUBLE_EQ(x["minutos"][59]["duracao_p50_s"].get<double>(), 0.175);
  EXPECT_EQ(x["minutos"][0]["comandos"], 0);
}

}  // namespace
}  // namespace satrede
