#include "sim/biblioteca/opcoes_biblioteca.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/plataforma.h"

namespace satsim {

namespace {

// The largest satqelmo.ini read.
constexpr std::size_t kTamanhoIni = 64 * 1024;
// COM ports are numbered 1 to 255 by the core's AbreSerialSAT.
constexpr int kMaiorPorta = 255;

// The casts matter here and in Apara: std::tolower and std::isspace are undefined for negative
// values, which accented letters have where char is signed.
bool IgualSemCaixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string_view Apara(std::string_view t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front())))
    t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
    t.remove_suffix(1);
  return t;
}

}  // namespace

std::vector<std::string> DivideArgumentos(std::string_view texto) {
  std::vector<std::string> palavras;
  std::string atual;
  // tem says that a word has begun, even an empty one: a"b c"d "" gives the word ab cd and then an
  // empty word, while blanks alone give none.
  bool tem = false, aspas = false;
  for (char c : texto) {
    if (c == '"') {
      aspas = !aspas;
      tem = true;
    } else if (!aspas && std::isspace(static_cast<unsigned char>(c))) {
      if (tem) palavras.push_back(std::move(atual));
      atual.clear();
      tem = false;
    } else {
      atual.push_back(c);
      tem = true;
    }
  }
  // A quote left open runs to the end of the text, and its word is still kept.
  if (tem) palavras.push_back(std::move(atual));
  return palavras;
}

std::string OpcoesDoIni(std::string_view conteudo) {
  bool naSecao = false;
  while (!conteudo.empty()) {
    const std::size_t fim = conteudo.find('\n');
    // Trimming also takes off the '\r' of a CRLF line end.
    std::string_view linha = Apara(conteudo.substr(0, fim));
    conteudo.remove_prefix(fim == std::string_view::npos ? conteudo.size()
                                                         : fim + 1);
    if (linha.size() >= 2 && linha.front() == '[' && linha.back() == ']') {
      // Each header sets the flag anew, so keys under another section are passed over.
      naSecao =
          IgualSemCaixa(Apara(linha.substr(1, linha.size() - 2)), "simulador");
      continue;
    }
    // The line splits at its first '=', so the value may hold more: Opcoes=--porta=5 gives
    // --porta=5.
    const std::size_t igual = linha.find('=');
    if (naSecao && igual != std::string_view::npos &&
        IgualSemCaixa(Apara(linha.substr(0, igual)), "Opcoes"))
      return std::string(Apara(linha.substr(igual + 1)));
  }
  return {};
}

std::string TextoOpcoesBiblioteca(std::string* origem) {
  // A variable that is set wins even when empty; the file is then not looked at.
  if (const char* ambiente = std::getenv("SATQELMO_SIM")) {
    *origem = "SATQELMO_SIM";
    return ambiente;
  }
  origem->clear();
  std::FILE* ini = PlataformaAbreArquivoRegular("satqelmo.ini", "rb");
  if (ini == nullptr) return {};
  std::string conteudo(kTamanhoIni, '\0');
  // Cuts the buffer to the bytes read; a longer file is read up to the limit.
  conteudo.resize(std::fread(conteudo.data(), 1, conteudo.size(), ini));
  std::fclose(ini);
  std::string texto = OpcoesDoIni(conteudo);
  if (!texto.empty()) *origem = "satqelmo.ini";
  return texto;
}

bool LeOpcoesBiblioteca(std::string_view texto, OpcoesBiblioteca* opcoes,
                        std::string* erro) {
  std::vector<std::string> argumentos;
  const std::vector<std::string> palavras = DivideArgumentos(texto);
  // The --porta given for each device (0: none), by its --serie block.
  std::vector<int> dadas(1, 0);
  int blocos = 0;
  for (std::size_t i = 0; i < palavras.size(); ++i) {
    const std::string& p = palavras[i];
    if (p == "--serie" || p.rfind("--serie=", 0) == 0) {
      ++blocos;
      if (blocos > 1) dadas.push_back(0);
    }
    if (p == "--fabrica") {
      opcoes->fabrica = true;
    } else if (p == "--sem-estado-arquivo") {
      opcoes->semArquivo = true;
    } else if (p == "--porta" || p.rfind("--porta=", 0) == 0) {
      std::string valor;
      if (p != "--porta")
        valor = p.substr(8);
      else if (i + 1 < palavras.size())
        valor = palavras[++i];
      int n = 0;
      const char* fim = valor.data() + valor.size();
      const auto r = std::from_chars(valor.data(), fim, n);
      if (valor.empty() || r.ec != std::errc() || r.ptr != fim || n < 1 ||
          n > kMaiorPorta) {
        *erro = "valor inv\xe1lido para --porta: " + valor;
        return false;
      }
      dadas.back() = n;
    } else {
      argumentos.push_back(p);
    }
  }
  if (!LeOpcoes(argumentos, &opcoes->satsim, erro)) return false;
  opcoes->portas.clear();
  int proxima = 3;
  for (std::size_t i = 0; i < opcoes->satsim.dispositivos.size(); ++i) {
    const int porta = i < dadas.size() && dadas[i] != 0 ? dadas[i] : proxima;
    if (porta > kMaiorPorta) {
      *erro = "portas demais: COM" + std::to_string(porta);
      return false;
    }
    for (int usada : opcoes->portas)
      if (usada == porta) {
        *erro = "dois dispositivos em COM" + std::to_string(porta);
        return false;
      }
    opcoes->portas.push_back(porta);
    proxima = porta + 1;
  }
  for (const OpcoesDispositivo& d : opcoes->satsim.dispositivos) {
    if (!d.configuracao.link.empty() || !d.configuracao.sysfs.empty()) {
      *erro = "--link e --sysfs n\xe3o valem na biblioteca simulada";
      return false;
    }
    if (opcoes->semArquivo &&
        !d.configuracao.dispositivo.arquivoEstado.empty()) {
      *erro = "--sem-estado-arquivo e --estado-arquivo n\xe3o v\xe3o juntos";
      return false;
    }
  }
  return true;
}

}  // namespace satsim
