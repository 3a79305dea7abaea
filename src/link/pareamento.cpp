#include "link/pareamento.h"

#include <cstring>

namespace {

constexpr char kSeparador = '|';
constexpr std::size_t kSeparadoresAntesDaVenda = 6;

// The two bytes that open every zlib stream: deflate with a window of at most
// 32 KiB, and a check value that makes them a multiple of 31.
bool CabecalhoZlib(unsigned char cmf, unsigned char flg) {
  return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

bool Digito(char c) { return c >= '0' && c <= '9'; }

// The first field as far as it may be a session's: up to its '|' within the
// first kMaiorCampoSessao + 1 bytes, or those bytes when no '|' is there.
struct CampoSessao {
  std::string_view campo;
  bool inteiro;  // its '|' came, or the text ends with it
};
CampoSessao PrimeiroCampo(std::string_view texto) {
  const std::string_view cabeca = texto.substr(0, kMaiorCampoSessao + 1);
  const std::size_t fim = cabeca.find(kSeparador);
  if (fim != std::string_view::npos) return {cabeca.substr(0, fim), true};
  return {cabeca, cabeca.size() == texto.size()};
}

// The second field is the result code of a sale (06xxx) or of a
// cancellation (07xxx).
bool CodigoDeVendaOuCancelamento(std::string_view texto) {
  const CampoSessao primeiro = PrimeiroCampo(texto);
  if (primeiro.campo.size() == texto.size()) return false;
  const std::string_view campo = texto.substr(primeiro.campo.size() + 1, 6);
  return campo.size() >= 5 && (campo.size() == 5 || campo[5] == kSeparador) &&
         campo[0] == '0' && (campo[1] == '6' || campo[1] == '7') &&
         Digito(campo[2]) && Digito(campo[3]) && Digito(campo[4]);
}

}  // namespace

std::optional<std::int32_t> SessaoDaResposta(std::string_view texto) {
  const CampoSessao primeiro = PrimeiroCampo(texto);
  std::string_view campo = primeiro.campo;
  if (!primeiro.inteiro || campo.size() > kMaiorCampoSessao)
    return std::nullopt;
  const bool negativo = !campo.empty() && campo.front() == '-';
  if (negativo) campo.remove_prefix(1);
  if (campo.empty()) return std::nullopt;
  // The magnitude of INT32_MIN, the largest a field may reach.
  constexpr std::int64_t kMaior = std::int64_t{1} << 31;
  std::int64_t valor = 0;
  for (char c : campo) {
    if (!Digito(c)) return std::nullopt;
    valor = valor * 10 + (c - '0');
  }
  if (valor > kMaior) return std::nullopt;
  if (negativo) valor = -valor;
  if (valor >= kMaior) return std::nullopt;
  return static_cast<std::int32_t>(valor);
}

bool VendaComprimida(std::string_view texto) {
  const std::string_view cabeca = texto.substr(0, kMaiorCabecalhoVenda);
  std::size_t pos = 0;
  for (std::size_t i = 0; i < kSeparadoresAntesDaVenda; ++i) {
    pos = cabeca.find(kSeparador, pos);
    if (pos == std::string_view::npos) return false;
    ++pos;
  }
  // The 4 length bytes, not all zero, then the stream's two header bytes.
  const std::string_view resto = texto.substr(pos, 6);
  if (resto.size() < 6 || resto.substr(0, 4) == std::string_view("\0\0\0\0", 4))
    return false;
  return CabecalhoZlib(static_cast<unsigned char>(resto[4]),
                       static_cast<unsigned char>(resto[5]));
}

RegraPareamento RegraDoComando(const char* comando, std::int32_t sessao,
                               const char* dados) {
  RegraPareamento regra;
  regra.sessao = sessao;
  if (std::strcmp(comando, "ConsultarUltimaSessaoFiscal") == 0) {
    regra.recuperacao = RegraPareamento::Recuperacao::ultimaSessaoFiscal;
  } else if (std::strcmp(comando, "ConsultarNumeroSessao") == 0 &&
             dados != nullptr) {
    // The session asked about is the last parameter.
    const std::string_view parametros(dados);
    const std::size_t ultimo = parametros.rfind(kSeparador);
    const auto consultada = SessaoDaResposta(
        ultimo == std::string_view::npos ? parametros
                                         : parametros.substr(ultimo + 1));
    if (consultada) {
      regra.recuperacao = RegraPareamento::Recuperacao::numeroSessao;
      regra.sessaoConsultada = *consultada;
    }
  }
  return regra;
}

Pareamento Pareia(const RegraPareamento& regra, std::string_view texto) {
  using Recuperacao = RegraPareamento::Recuperacao;
  const std::optional<std::int32_t> sessao = SessaoDaResposta(texto);
  if (!sessao) return Pareamento::semSessao;
  const bool propria = *sessao == regra.sessao;
  bool aceita = propria;
  bool retem = false;
  switch (regra.recuperacao) {
    case Recuperacao::nenhuma:
      return propria ? Pareamento::proprio : Pareamento::outro;
    case Recuperacao::numeroSessao:
      aceita = aceita || *sessao == regra.sessaoConsultada;
      break;
    case Recuperacao::ultimaSessaoFiscal:
      if (!aceita && CodigoDeVendaOuCancelamento(texto)) {
        // With no sale or cancellation written on this port, the first
        // stored one is the answer; otherwise only the one written is, and
        // any other is held.
        const auto& escrita = regra.sessaoFiscalEscrita;
        aceita = !escrita || *escrita == *sessao;
        retem = !aceita;
      }
      break;
  }
  // A recovery query never takes a sale in the form the device first sends
  // it: a stored reply is plain text.
  if ((aceita || retem) && VendaComprimida(texto)) return Pareamento::outro;
  if (aceita) return Pareamento::proprio;
  return retem ? Pareamento::retido : Pareamento::outro;
}

bool PodeSerSessao(std::string_view inicio, std::size_t tamanhoPayload) {
  // What has arrived of the first field, up to its end or its longest.
  const CampoSessao primeiro = PrimeiroCampo(inicio);
  const std::string_view campo = primeiro.campo;
  if (campo.size() > kMaiorCampoSessao) return false;
  for (std::size_t i = 0; i < campo.size(); ++i) {
    if (!Digito(campo[i]) && !(i == 0 && campo[i] == '-')) return false;
  }
  // A field that is whole (its '|' came, or the payload ends with it) must
  // be a number that fits.
  if (campo.size() < inicio.size() || inicio.size() >= tamanhoPayload)
    return SessaoDaResposta(campo).has_value();
  return true;
}

bool NomeiaOutraSessao(const RegraPareamento& regra, std::string_view inicio,
                       std::size_t tamanhoPayload) {
  using Recuperacao = RegraPareamento::Recuperacao;
  const CampoSessao primeiro = PrimeiroCampo(inicio);
  if (primeiro.campo.size() == inicio.size() && inicio.size() < tamanhoPayload)
    return false;
  const auto sessao = SessaoDaResposta(inicio.substr(0, primeiro.campo.size()));
  if (!sessao || *sessao == regra.sessao) return false;
  switch (regra.recuperacao) {
    case Recuperacao::nenhuma:
      return true;
    case Recuperacao::numeroSessao:
      return *sessao != regra.sessaoConsultada;
    case Recuperacao::ultimaSessaoFiscal:
      return false;  // its second field decides
  }
  return false;
}
