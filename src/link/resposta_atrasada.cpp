#include "link/resposta_atrasada.h"

#include <cstring>

#include "link/sessoes_atrasadas.h"

namespace {

constexpr char kSeparador = '|';
constexpr std::size_t kSeparadoresAntesDaVenda = 6;

bool RespondeComSessaoGuardada(const char* comando) {
  return std::strcmp(comando, "ConsultarNumeroSessao") == 0 ||
         std::strcmp(comando, "ConsultarUltimaSessaoFiscal") == 0;
}

// The two bytes that open every zlib stream: deflate with a window of at most
// 32 KiB, and a check value that makes them a multiple of 31.
bool CabecalhoZlib(unsigned char cmf, unsigned char flg) {
  return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

}  // namespace

std::optional<std::int32_t> SessaoDaResposta(std::string_view texto) {
  std::string_view campo = texto.substr(0, texto.find(kSeparador));
  const bool negativo = !campo.empty() && campo.front() == '-';
  if (negativo) campo.remove_prefix(1);
  if (campo.empty()) return std::nullopt;
  // The magnitude of INT32_MIN, the largest a field may reach.
  constexpr std::int64_t kMaior = std::int64_t{1} << 31;
  std::int64_t valor = 0;
  for (char c : campo) {
    if (c < '0' || c > '9') return std::nullopt;
    valor = valor * 10 + (c - '0');
    if (valor > kMaior) return std::nullopt;
  }
  if (negativo) valor = -valor;
  if (valor >= kMaior) return std::nullopt;
  return static_cast<std::int32_t>(valor);
}

bool VendaComprimida(std::string_view texto) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < kSeparadoresAntesDaVenda; ++i) {
    pos = texto.find(kSeparador, pos);
    if (pos == std::string_view::npos) return false;
    ++pos;
  }
  // The 4 length bytes, not all zero, then the stream's two header bytes.
  const std::string_view resto = texto.substr(pos);
  if (resto.size() < 6 || resto.substr(0, 4) == std::string_view("\0\0\0\0", 4))
    return false;
  return CabecalhoZlib(static_cast<unsigned char>(resto[4]),
                       static_cast<unsigned char>(resto[5]));
}

bool RespostaAtrasada(std::string_view texto, const char* comando,
                      std::int32_t* sessao) {
  const std::optional<std::int32_t> s = SessaoDaResposta(texto);
  if (!s || !SessaoAtrasada(*s)) return false;
  if (RespondeComSessaoGuardada(comando) && !VendaComprimida(texto))
    return false;
  *sessao = *s;
  return true;
}
