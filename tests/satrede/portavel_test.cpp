// What must be the same on every platform satrede is built for, run on
// Linux and under Wine: the hashes (known SHA-256 and PBKDF2-HMAC-SHA256
// vectors, so a hash made on one platform checks on the other), the code
// page's conversion, and the state file under a path with accents, with
// its lock, its kept replies and what a crash leaves of its writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "estado.h"
#include "plataforma/cripto.h"
#include "plataforma/plataforma.h"
#include "segredos.h"
#include "ultimas_respostas.h"

namespace satrede {
namespace {

TEST(Portavel, Sha256DeVetoresConhecidos) {
  EXPECT_EQ(HashToken(""),
            "sha256$"
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(HashToken("abc"),
            "sha256$"
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(
      HashToken("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
      "sha256$"
      "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// RFC 4231's second and sixth cases: a short key, and one longer than the
// hash's block.
TEST(Portavel, HmacSha256DeVetoresConhecidos) {
  auto hexa = [](const Resumo& r) {
    std::string h;
    for (unsigned char c : r) {
      h.push_back("0123456789abcdef"[c >> 4]);
      h.push_back("0123456789abcdef"[c & 15]);
    }
    return h;
  };
  const unsigned char jefe[] = {'J', 'e', 'f', 'e'};
  EXPECT_EQ(hexa(HmacSha256(jefe, 4, "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  const std::vector<unsigned char> longa(131, 0xaa);
  EXPECT_EQ(hexa(HmacSha256(
                longa.data(), longa.size(),
                "Test Using Larger Than Block-Size Key - Hash Key First")),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(Portavel, Pbkdf2DeVetoresConhecidos) {
  struct Caso {
    const char* senha;
    const char* sal;  // hexadecimal
    int iteracoes;
    const char* derivada;
  };
  const Caso casos[] = {
      {"password", "73616c74", 1,
       "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {"password", "73616c74", 2,
       "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
      {"password", "73616c74", 4096,
       "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
      // "saltSALTsaltSALTsaltSALTsaltSALTsalt"
      {"passwordPASSWORDpassword",
       "73616c7453414c5473616c7453414c5473616c7453414c5473616c7453414c5473"
       "616c74",
       4096,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1"},
  };
  for (const Caso& c : casos) {
    const std::string hash = "pbkdf2-sha256$" + std::to_string(c.iteracoes) +
                             "$" + c.sal + "$" + c.derivada;
    EXPECT_TRUE(HashValido(hash)) << hash;
    EXPECT_TRUE(ConfereSegredo(c.senha, hash)) << hash;
    EXPECT_FALSE(ConfereSegredo(std::string(c.senha) + "x", hash)) << hash;
  }
  // One made here checks here, and is of the one form.
  const std::string feito = HashSenha("s\xc3\xa9nha", 1000);
  EXPECT_EQ(feito.rfind("pbkdf2-sha256$1000$", 0), 0u) << feito;
  EXPECT_TRUE(ConfereSegredo("s\xc3\xa9nha", feito));
  EXPECT_EQ(GeraToken().size(), 64u);
  EXPECT_NE(GeraToken(), GeraToken());
}

TEST(Portavel, PaginasDeCodigo) {
  struct Caso {
    const char* pagina;
    std::string texto, utf8;
  };
  const Caso casos[] = {
      {"WINDOWS-1252", "Opera\xe7\xe3o \x80",
       "Opera\xc3\xa7\xc3\xa3o \xe2\x82\xac"},
      {"WINDOWS-1252",
       "a\x81"
       "b\x9d",
       "a\xef\xbf\xbd"
       "b\xef\xbf\xbd"},
      {"CP1252", "\xe9", "\xc3\xa9"},
      {"ISO-8859-1", "\xe9\x81", "\xc3\xa9\xc2\x81"},
      {"ISO-8859-15", "\xa4", "\xe2\x82\xac"},
      {"CP850", "\x87", "\xc3\xa7"},
      {"UTF-8", "S\xc3\xa3o", "S\xc3\xa3o"},
  };
  for (const Caso& c : casos) {
    EXPECT_TRUE(PaginaConhecida(c.pagina)) << c.pagina;
    EXPECT_EQ(ParaUtf8(c.texto, c.pagina), c.utf8) << c.pagina;
  }
  EXPECT_FALSE(PaginaConhecida("NAO-EXISTE-99"));
}

TEST(Portavel, EstadoNumCaminhoComAcentos) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() /
      fs::u8path(
          "satrede-s\xc3\xa3o-jo\xc3\xa3o-" +
          std::to_string(
              std::chrono::steady_clock::now().time_since_epoch().count()));
  const std::string base = dir.u8string();
  std::string erro;
  ASSERT_TRUE(PreparaDiretorioEstado(base, &erro)) << erro;
  ASSERT_TRUE(fs::is_directory(dir));
  ASSERT_TRUE(PreparaDiretorioEstado(base, &erro)) << erro;  // as it was made
  const std::string arquivo = base + "/caixa\xc3\xa7.json";
  EstadoTrabalhador e, lido;
  ASSERT_TRUE(CarregaEstado(arquivo, &lido, &erro)) << erro;  // none yet
  for (int sessao : {41, 42}) {  // written, then replaced
    e.ultimaSessao = sessao;
    e.caixas[3] = {sessao, -1};
    ASSERT_TRUE(GravaEstado(arquivo, e, &erro)) << erro;
  }
  ASSERT_TRUE(CarregaEstado(arquivo, &lido, &erro)) << erro;
  EXPECT_EQ(lido.ultimaSessao, 42);
  EXPECT_EQ(lido.caixas[3].ultima, 42);
  // Only the file itself is left: no temporary beside it.
  size_t arquivos = 0;
  for (const auto& entrada : fs::directory_iterator(dir)) {
    (void)entrada;
    ++arquivos;
  }
  EXPECT_EQ(arquivos, 1u);
  fs::remove_all(dir);
}

// The lock (flock, LockFileEx) is held against a second opening, which is
// refused naming the holder; a kept reply comes back byte for byte; only
// the device's own leftover temporaries are removed.
TEST(Portavel, TravaRespostasETemporariosNumCaminhoComAcentos) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() /
      fs::u8path(
          "satrede-trava-s\xc3\xa3o-" +
          std::to_string(
              std::chrono::steady_clock::now().time_since_epoch().count()));
  const std::string base = dir.u8string();
  std::string erro, dono;
  ASSERT_TRUE(PreparaDiretorioEstado(base, &erro)) << erro;
  auto aguarda = [&](const std::string& d) { dono = d; };
  ASSERT_TRUE(TravaParaSempre(base + "/d\xc3\xa7.trava", 0, aguarda, &erro))
      << erro;
  EXPECT_FALSE(TravaParaSempre(base + "/d\xc3\xa7.trava", 200, aguarda, &erro));
  ASSERT_FALSE(dono.empty());
  EXPECT_EQ(dono.find_first_not_of("0123456789"), std::string::npos) << dono;
  EXPECT_NE(erro.find("em uso pelo processo " + dono), std::string::npos)
      << erro;

  UltimasRespostas u;
  u.prefixo = base + "/d\xc3\xa7";
  const std::string venda = "000042|06000|0000|Emitido\xe9|";
  ASSERT_TRUE(GuardaUltima(&u, 3, 42, venda, "CFe1", &erro)) << erro;
  std::string lida;
  ASSERT_TRUE(LeUltima(u, 3, 42, &lida));
  EXPECT_EQ(lida, venda);

  for (const char* nome :
       {"d\xc3\xa7.json.novo", "d\xc3\xa7.json.novo-1-2", "e.json.novo-1-1"})
    std::ofstream(dir / fs::u8path(nome)) << "x";
  RemoveTemporarios(base, "d\xc3\xa7.");
  std::vector<std::string> nomes;
  for (const auto& e : fs::directory_iterator(dir))
    nomes.push_back(e.path().filename().u8string());
  std::sort(nomes.begin(), nomes.end());
  EXPECT_EQ(nomes,
            (std::vector<std::string>{"d\xc3\xa7.caixa-3.ultima",
                                      "d\xc3\xa7.trava", "e.json.novo-1-1"}));
}

}  // namespace
}  // namespace satrede
