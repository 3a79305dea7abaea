/*
 * Shared groundwork for the command handlers: splits a request's parameters on '|', decides
 * whether the activation state and code let a command through, and builds the '|'-separated reply.
 * A handler usually splits first, then asks for a refusal by its two-digit family, and turns the
 * result into a reply. The standard and fiscal layouts differ in field order, but both end in
 * RespostaTexto, which fills the two forms of the same text.
 */
#include "sim/comandos/comando.h"

#include <algorithm>

namespace satsim {

namespace {

const RecusasFamilia* Recusas(std::string_view familia) {
  for (const RecusasFamilia& r : kRecusasFamilias)
    if (r.familia == familia) return &r;
  return nullptr;
}

}  // namespace

DadosEmissao NovaEmissao(ContextoComando& c, uint32_t numeroCFe) {
  DadosEmissao e;
  e.numeroSerie = c.config.numeroSerie;
  e.codigoUf = c.memoria.codigoUf;
  e.numeroCFe = numeroCFe;
  e.instante = c.agora;
  // Both bounds are included, so the number fits six digits. Each call advances the context's
  // generator, which activation also draws from.
  e.codigoNumerico =
      std::uniform_int_distribution<uint32_t>(0, 999999)(c.aleatorio);
  return e;
}

Vinculo VinculoDoSat(const MemoriaSat& m) {
  // The first 14 of the 28 digits are the software house's CNPJ. Before any association the string
  // is empty, and substr(0, 14) then gives an empty string instead of throwing.
  return Vinculo{m.cnpjsAssinatura.substr(0, 14), m.assinaturaAc};
}

Resposta RespostaTexto(std::string texto) {
  Resposta r;
  // Copied before the move below, which leaves `texto` unspecified.
  r.linha.assign(texto.begin(), texto.end());
  r.host = std::move(texto);
  return r;
}

Resposta RespostaPadrao(const std::string& sessao, ResultadoSat resultado,
                        std::initializer_list<std::string_view> extras,
                        std::string_view cod) {
  std::string t = sessao;
  // The last, empty entry keeps a field open before the extras: with no `cod` and one extra X the
  // reply is "sessao|codigo|mensagem|||X".
  for (std::string_view campo : {std::string_view(resultado.codigo),
                                 resultado.mensagem, cod, std::string_view()}) {
    t.push_back('|');
    t.append(campo);
  }
  for (std::string_view campo : extras) {
    t.push_back('|');
    t.append(campo);
  }
  return RespostaTexto(std::move(t));
}

std::string CamposFiscais(const std::string& sessao, ResultadoSat resultado,
                          std::string_view alerta) {
  // Six fields, the last two empty; a success reply appends "|" and its seventh field onward.
  return sessao + "|" + std::string(resultado.codigo) + "|" +
         std::string(alerta) + "|" + std::string(resultado.mensagem) + "||";
}

Resposta RecusaFiscal(const std::string& sessao, ResultadoSat resultado,
                      bool fiscal, std::string_view alerta) {
  Resposta r = RespostaTexto(CamposFiscais(sessao, resultado, alerta));
  r.fiscal = fiscal;
  return r;
}

Resposta ParametrosInvalidos(const std::string& sessao,
                             std::string_view familia) {
  const std::string codigo = std::string(familia) + "099";
  return RespostaPadrao(sessao, {codigo, kMensagemParametrosInvalidos});
}

std::vector<std::string> DivideParametros(std::span<const uint8_t> parametros,
                                          size_t n) {
  std::vector<std::string> campos;
  auto de = parametros.begin();
  // Stops at n - 1 cuts, so the last field keeps any further '|': "a|b|c|d" with n = 3 gives "a",
  // "b", "c|d". Empty input still yields one empty field, so callers may read f[0] unchecked but
  // must test the size for the rest.
  while (campos.size() + 1 < n) {
    const auto barra = std::find(de, parametros.end(), uint8_t{'|'});
    if (barra == parametros.end()) break;
    campos.emplace_back(de, barra);
    de = barra + 1;
  }
  campos.emplace_back(de, parametros.end());
  return campos;
}

ResultadoSat CodigoInvalido(std::string_view familia) {
  const RecusasFamilia* r = Recusas(familia);
  return r != nullptr
             ? r->codigoInvalido
             : ResultadoSat{kCodigoSemFamilia, kCodigoAtivacaoInvalido};
}

std::optional<ResultadoSat> RecusaAcesso(const ContextoComando& c,
                                         std::string_view familia,
                                         std::string_view codigo) {
  const RecusasFamilia* r = Recusas(familia);
  if (r == nullptr) return std::nullopt;
  // Tested before the code, so a device still waiting for its certificate is refused as not
  // activated even when the code is right.
  if (c.memoria.ativacao != Ativacao::ativado) return r->naoAtivado;
  if (codigo != c.memoria.codigoAtivacao) return r->codigoInvalido;
  return std::nullopt;
}

std::optional<ResultadoSat> RecusaCodigo(const ContextoComando& c,
                                         std::string_view familia,
                                         std::string_view codigo) {
  // Looser than RecusaAcesso: without an activation there is no code to compare, while a device
  // waiting for its certificate already has one and is checked.
  if (c.memoria.ativacao == Ativacao::naoAtivado) return std::nullopt;
  const RecusasFamilia* r = Recusas(familia);
  if (r == nullptr || codigo == c.memoria.codigoAtivacao) return std::nullopt;
  return r->codigoInvalido;
}

}  // namespace satsim
