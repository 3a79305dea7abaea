#include "state/log.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/plataforma.h"
#include "state/texto.h"

char NomeArquivoLog[kTamanhoNomeArquivoLog];

namespace {

constexpr std::size_t kTamanhoConfiguracao = 1024;

std::size_t PulaBrancos(std::string_view texto, std::size_t pos) {
  while (pos < texto.size() && texto[pos] == ' ') ++pos;
  return pos;
}

}  // namespace

bool DefineNomeArquivoLog(const char* nome) {
  std::size_t n = ComprimentoLimitado(nome, kTamanhoNomeArquivoLog);
  if (n >= kTamanhoNomeArquivoLog) return false;
  std::memset(NomeArquivoLog, 0, sizeof NomeArquivoLog);
  std::memcpy(NomeArquivoLog, nome, n);
  return true;
}

void CarregaConfigLog() {
  if (NomeArquivoLog[0] != '\0') return;
  std::FILE* arquivo = PlataformaAbreArquivoRegular("satqelmo.ini", "rb");
  if (arquivo == nullptr) return;
  char bytes[kTamanhoConfiguracao];
  std::size_t lidos = std::fread(bytes, 1, sizeof bytes, arquivo);
  std::fclose(arquivo);
  // The text ends after the last byte read; a zero byte inside it ends it too,
  // as it would end any text search.
  std::string_view texto(bytes, ComprimentoLimitado(bytes, lidos));

  std::size_t pos = texto.find("GeraArqLog");
  if (pos == texto.npos) return;
  pos = texto.find('=', pos);
  if (pos == texto.npos) return;
  pos = PulaBrancos(texto, pos + 1);
  if (pos >= texto.size() || texto[pos] != '1') return;
  pos = texto.find("NomeArqLog", pos);
  if (pos == texto.npos) return;
  pos = texto.find('=', pos);
  if (pos == texto.npos) return;
  pos = PulaBrancos(texto, pos + 1);

  std::string_view nome = texto.substr(pos);
  nome = nome.substr(0, nome.find('\n'));
  nome = nome.substr(0, nome.find('\r'));
  std::size_t fim = 0;
  while (fim < nome.size()) {
    auto c = static_cast<unsigned char>(nome[fim]);
    if (c < 0x20 || c > 0x7F) break;
    ++fim;
  }
  nome = nome.substr(0, fim);
  // A name that does not fit is refused: the log stays off.
  if (nome.empty() || nome.size() >= kTamanhoNomeArquivoLog) return;
  std::memcpy(NomeArquivoLog, nome.data(), nome.size());
  NomeArquivoLog[nome.size()] = '\0';
}

namespace {

// Opens the log and writes an entry's start; null while the log is off.
std::FILE* AbreEntrada() {
  // The entry's time is the time the call began.
  const HoraLocal hora = PlataformaHoraLocal();
  CarregaConfigLog();
  if (NomeArquivoLog[0] == '\0') return nullptr;
  std::FILE* arquivo = PlataformaAbreArquivoRegular(NomeArquivoLog, "a+");
  if (arquivo == nullptr) return nullptr;
  std::fprintf(arquivo, "\n%02d/%02d/%04d %02d:%02d:%02d:%-3d ", hora.dia,
               hora.mes, hora.ano, hora.hora, hora.minuto, hora.segundo,
               hora.milissegundo);
  return arquivo;
}

void FechaEntrada(std::FILE* arquivo) {
  std::fflush(arquivo);
  std::fclose(arquivo);
}

}  // namespace

void GravaLog(const char* texto) {
  std::FILE* arquivo = AbreEntrada();
  if (arquivo == nullptr) return;
  std::fputs(TextoOuVazio(texto), arquivo);
  FechaEntrada(arquivo);
}

void GravaLog(std::initializer_list<std::string_view> partes) {
  std::FILE* arquivo = AbreEntrada();
  if (arquivo == nullptr) return;
  for (std::string_view parte : partes)
    if (!parte.empty()) std::fwrite(parte.data(), 1, parte.size(), arquivo);
  FechaEntrada(arquivo);
}
