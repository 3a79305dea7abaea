#include "nucleo_teste.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "api/sessao.h"
#include "encoding/base64.h"
#include "link/buffers_transporte.h"
#include "link/escrita_fiscal.h"
#include "link/estado_porta.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"
#include "state/log.h"
#include "state/status_erro.h"

// Layout: 0x01, sequence, seven filler bytes, four length bytes, payload, checksum. For payload
// "A" with sequence 0 the checksum is 70 (filler) + 1 (length) + 65 = 136, or 0x88.
std::string QuadroDados(const std::string& payload, std::uint8_t sequencia,
                        std::uint32_t tamanhoDeclarado) {
  // UINT32_MAX stands for the payload's real size; another value goes into the frame as given, so
  // a test can declare a length that doesn't match.
  std::uint32_t d = tamanhoDeclarado == UINT32_MAX
                        ? static_cast<std::uint32_t>(payload.size())
                        : tamanhoDeclarado;
  std::string q;
  q += '\x01';
  q += static_cast<char>(sequencia);
  q += std::string("\x07\x08\x09\x0a\x0b\x0c\x0d", 7);  // header bytes, ignored
  for (int i = 0; i < 4; ++i) q += static_cast<char>(d >> 8 * i);
  q += payload;
  std::uint8_t soma = 0;
  // The sum starts at index 1, leaving out the leading 0x01, and wraps modulo 256.
  for (std::size_t i = 1; i < q.size(); ++i) soma += q[i];
  q += static_cast<char>(soma);
  return q;
}

std::string Comprime(const std::string& texto) {
  // compressBound gives the worst-case size; compress2 then overwrites n with the size used, and
  // the resize drops the unused tail.
  uLongf n = compressBound(texto.size());
  std::string saida(n, '\0');
  compress2(reinterpret_cast<Bytef*>(saida.data()), &n,
            reinterpret_cast<const Bytef*>(texto.data()), texto.size(), 6);
  saida.resize(n);
  return saida;
}

std::string U32(std::uint32_t v) {
  std::string s;
  // Lowest byte first: 9 becomes 09 00 00 00.
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> 8 * i);
  return s;
}

std::string Base64(const std::string& bytes) {
  static const char* a =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  // "log" takes one pass and gives "bG9n".
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (unsigned char)bytes[i] << 16 |
                 (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    for (int k = 3; k >= 0; --k) s += a[(v >> 6 * k) & 63];
  }
  // One leftover byte gives two characters and "==", so "x" becomes "eA=="; two leftover bytes
  // give three characters and one '='.
  if (bytes.size() - i == 1) {
    unsigned v = (unsigned char)bytes[i] << 16;
    s += a[v >> 18];
    s += a[(v >> 12) & 63];
    s += "==";
  } else if (bytes.size() - i == 2) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1]
                                                     << 8;
    s += a[v >> 18];
    s += a[(v >> 12) & 63];
    s += a[(v >> 6) & 63];
    s += '=';
  }
  return s;
}

std::string QuadroRequisicaoEsperado(const std::string& payload,
                                     std::uint8_t sequencia) {
  // The request header is shorter than the response's: two zero bytes, then the length, which puts
  // the payload at offset 8.
  std::string q = {'\x01', static_cast<char>(sequencia), '\0', '\0'};
  for (int i = 0; i < 4; ++i) q += static_cast<char>(payload.size() >> 8 * i);
  q += payload;
  std::uint8_t soma = 0;
  for (std::size_t i = 1; i < q.size(); ++i) soma += q[i];
  q += static_cast<char>(soma);
  return q;
}

std::string LeArquivo(const std::string& caminho) {
  // Binary mode keeps line ends as stored. A file that can't be opened reads as "".
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void EscreveArquivo(const std::string& caminho, const std::string& conteudo) {
  std::ofstream f(caminho, std::ios::binary);
  f << conteudo;
}

std::vector<std::string> EntradasLog(const std::string& conteudo) {
  // Each entry: a line end, "DD/MM/YYYY HH:MM:SS:mmm ", then the text. Texts
  // in these tests never hold a line end followed by a digit pair and a '/'.
  // The file is read back as text: each platform line end becomes '\n'.
  const std::string texto = DoArquivo(conteudo);
  std::vector<std::string> entradas;
  std::size_t pos = 0;
  while (pos < texto.size()) {
    EXPECT_EQ(texto[pos], '\n') << "at " << pos;
    // The prefix is 25 characters: the line end, 10 for the date, a space, 12 for the time and a
    // final space.
    std::size_t inicio = pos + 25;
    std::size_t proxima = inicio;
    for (;;) {
      // A line end closes the entry only if slashes follow at offsets 3 and 6, as in "\n23/12/";
      // otherwise it belongs to the entry's text and the search moves on.
      proxima = texto.find('\n', proxima);
      if (proxima == std::string::npos ||
          (proxima + 6 < texto.size() && texto[proxima + 3] == '/' &&
           texto[proxima + 6] == '/'))
        break;
      ++proxima;
    }
    if (proxima == std::string::npos) proxima = texto.size();
    entradas.push_back(texto.substr(inicio, proxima - inicio));
    pos = proxima;
  }
  return entradas;
}

std::string DiretorioPrivado() {
  namespace fs = std::filesystem;
  std::error_code erro;
  const fs::path base = fs::temp_directory_path(erro);
  if (erro) return "";
  // The clock is mixed in so that seeds still differ between runs where random_device repeats its
  // values.
  std::mt19937_64 sorteio(
      std::random_device{}() ^
      static_cast<std::uint64_t>(
          std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int tentativa = 0; tentativa < 100; ++tentativa) {
    char nome[40];
    std::snprintf(nome, sizeof nome, "satqelmo-unit-%016llx",
                  static_cast<unsigned long long>(sorteio()));
    const fs::path caminho = base / nome;
    // create_directory is false when the name is taken: draw another.
    if (fs::create_directory(caminho, erro)) return caminho.string();
  }
  return "";
}

const std::string& FimDeLinha() {
  // Worked out once per process, on the first call, then reused.
  static const std::string fim = [] {
    std::string texto;
    const std::string caminho = DiretorioPrivado();
    if (caminho.empty()) return std::string("\n");
    const std::string arquivo = caminho + "/fim";
    if (std::FILE* f = std::fopen(arquivo.c_str(), "w")) {
      std::fputs("\n", f);
      std::fclose(f);
      texto = LeArquivo(arquivo);
    }
    std::filesystem::remove_all(caminho);
    // Must never be empty: DoArquivo would match an empty line end at every position and never
    // advance.
    return texto.empty() ? std::string("\n") : texto;
  }();
  return fim;
}

std::string NoArquivo(const std::string& texto) {
  std::string saida;
  for (char c : texto) {
    if (c == '\n')
      saida += FimDeLinha();
    else
      saida += c;
  }
  return saida;
}

std::string DoArquivo(const std::string& bytes) {
  const std::string& fim = FimDeLinha();
  std::string texto;
  for (std::size_t i = 0; i < bytes.size();) {
    // Only the whole sequence counts: where the line end is "\r\n", a lone '\r' is copied
    // unchanged.
    if (bytes.compare(i, fim.size(), fim) == 0) {
      texto += '\n';
      i += fim.size();
    } else {
      texto += bytes[i++];
    }
  }
  return texto;
}

void NucleoTeste::SetUp() {
  ReiniciaRoteiro();
  EstadoPorta = RegistroEstadoPorta{};
  EscritaFiscal = RegistroEscritaFiscal{};
  StatusErro = RegistroStatusErro{};
  std::memset(BufferRetorno, 0, kTamanhoBufferRetorno);
  std::memset(NomeArquivoLog, 0, kTamanhoNomeArquivoLog);
  LimpaBufferDecodificado();
  ReiniciaHistoricoSessoes();
  CarregaBiblioteca();
  // The tests look at the calls of what they run, not of the load.
  r().chamadas.clear();
  r().chamadasContadas = 0;

  diretorio_ = DiretorioPrivado();
  ASSERT_FALSE(diretorio_.empty());
  diretorioAnterior_ = std::filesystem::current_path().string();
  std::filesystem::current_path(diretorio_);
}

void NucleoTeste::TearDown() {
  // Unload while the private directory is still current, then step out of it before deleting,
  // since some platforms refuse to remove a current directory.
  DescarregaBiblioteca();
  std::filesystem::current_path(diretorioAnterior_);
  std::filesystem::remove_all(diretorio_);
}

void NucleoTeste::LigaLog() { ArquivoLog("log.txt"); }

std::vector<std::string> NucleoTeste::Log() {
  return EntradasLog(LeArquivo(diretorio_ + "/log.txt"));
}

std::int64_t NucleoTeste::Duracao(const std::function<void()>& f) {
  std::int64_t escrita = 0;
  r().aoEscrever = [&](const std::string&) { escrita = r().relogioMs; };
  f();
  r().aoEscrever = nullptr;
  return r().relogioMs - escrita;
}

void NucleoTeste::Responde(const std::string& texto) {
  // Each queued reply is a list of frames; this one holds a single frame with sequence 0. Queue it
  // before running the command it answers.
  r().respostas.push_back({QuadroDados(texto)});
}
