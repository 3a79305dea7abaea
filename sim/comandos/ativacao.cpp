// AtivarSAT, ComunicarCertificadoICPBRASIL, AssociarAssinatura and
// TrocarCodigoDeAtivacao: the device's identity and its codes.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <vector>

#include "sim/comandos/comandos.h"
#include "sim/documentos/certificado_der.h"
#include "sim/estado/eventos.h"
#include "sim/linha/base64.h"

namespace satsim {

namespace {

// The IBGE codes of the Brazilian states.
constexpr std::array<int, 27> kCodigosUf = {11, 12, 13, 14, 15, 16, 17, 21, 22,
                                            23, 24, 25, 26, 27, 28, 29, 31, 32,
                                            33, 35, 41, 42, 43, 50, 51, 52, 53};

bool SoDigitos(std::string_view t, size_t n) {
  return t.size() == n && std::all_of(t.begin(), t.end(), [](char ch) {
           return std::isdigit(static_cast<unsigned char>(ch));
         });
}

std::optional<int> Inteiro(std::string_view t) {
  int v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

bool Base64Valido(std::string_view t) {
  std::string bytes;
  return !t.empty() && DecodificaBase64(t, &bytes);
}

// A code the device can keep: not empty, and no '|' (later requests could
// not carry it).
bool CodigoAceitavel(std::string_view codigo) {
  return !codigo.empty() && codigo.find('|') == std::string_view::npos;
}

// The certificate signing request a device makes at activation: the DER
// SEQUENCE header and random content.
std::string Csr(std::mt19937& aleatorio) {
  std::vector<uint8_t> der = {0x30, 0x82, 0x02, 0x5C};
  for (int i = 0; i < 0x025C; ++i)
    der.push_back(static_cast<uint8_t>(aleatorio() & 0xFF));
  return CodificaBase64(der);
}

// The dates of the certificate the device signs with: its own, whatever
// certificate the activation brought.
void EmiteCertificado(MemoriaSat& m) {
  const ValidadeCertificado v = ValidadeCertificadoDispositivo();
  m.certificadoEmissao = v.emissao;
  m.certificadoVencimento = v.vencimento;
}

}  // namespace

// "%01d|<code>|<CNPJ>|%02d": type 1 activates with a SEFAZ certificate; type
// 2 asks for an ICP-Brasil one, which ComunicarCertificadoICPBRASIL brings.
Resposta AtivaSat(const Pedido& p, ContextoComando& c) {
  MemoriaSat& m = c.memoria;
  if (m.ativacao == Ativacao::ativado)
    return RespostaPadrao(p.sessao, kJaAtivado);
  const auto f = DivideParametros(p.parametros, 4);
  if (f.size() < 4) return ParametrosInvalidos(p.sessao, "04");
  const auto tipo = Inteiro(f[0]);
  const auto uf = Inteiro(f[3]);
  if (!tipo || (*tipo != 1 && *tipo != 2) || !CodigoAceitavel(f[1]) || !uf ||
      std::find(kCodigosUf.begin(), kCodigosUf.end(), *uf) == kCodigosUf.end())
    return ParametrosInvalidos(p.sessao, "04");
  if (!SoDigitos(f[2], 14))
    return RespostaPadrao(p.sessao, kAtivacaoCnpjInvalido);

  m.codigoAtivacao = f[1];
  m.contribuinte.cnpj = f[2];
  m.codigoUf = *uf;
  const std::string csr = Csr(c.aleatorio);
  if (*tipo == 2) {
    m.ativacao = Ativacao::aguardaCertificado;
    return RespostaPadrao(p.sessao, kCsrIcpBrasilCriado, {csr});
  }
  m.ativacao = Ativacao::ativado;
  EmiteCertificado(m);
  return RespostaPadrao(p.sessao, kAtivado, {csr});
}

// "<code>|<certificate>": completes an activation for an ICP-Brasil
// certificate, or renews the certificate of an active device.
Resposta ComunicaCertificadoIcpBrasil(const Pedido& p, ContextoComando& c) {
  MemoriaSat& m = c.memoria;
  const auto f = DivideParametros(p.parametros, 2);
  const ResultadoSat invalido = CodigoInvalido("05");
  if (m.ativacao == Ativacao::naoAtivado || f[0] != m.codigoAtivacao)
    return RespostaPadrao(p.sessao, invalido);
  const auto der = f.size() < 2 ? std::nullopt : DerDoCertificadoTexto(f[1]);
  if (!der || !LeCertificadoDer(*der))
    return RespostaPadrao(p.sessao, kCertificadoInvalido);
  // Kept and reported (the state file, the log); the device signs on with
  // its own key and certificate.
  m.certificadoIcpBrasil = CodificaBase64(*der);
  RegistraEvento(m, c.agora, kNivelInfo,
                 "certificado ICP-Brasil recebido (" +
                     std::to_string(der->size()) +
                     " bytes) e guardado; o SAT assina com o seu");
  m.ativacao = Ativacao::ativado;
  EmiteCertificado(m);
  return RespostaPadrao(p.sessao, kCertificadoTransmitido);
}

// "<code>|<CNPJ text>|<signature>": the software house's and the taxpayer's
// CNPJ (28 digits) and the signAC that the point of sale will send.
// A production signAC is the software house's RSA signature of the two CNPJs
// in Base64 (344 characters for a 2048-bit key); a development device (the
// simulator is one: tpAmb 2 on every document) takes the development kit's
// plain-text signAC as well, so that a fresh device associates with the
// kit's files.
Resposta AssociaAssinatura(const Pedido& p, ContextoComando& c) {
  const auto f = DivideParametros(p.parametros, 3);
  if (const auto recusa = RecusaAcesso(c, "13", f[0]))
    return RespostaPadrao(p.sessao, *recusa);
  if (f.size() < 3 || !SoDigitos(f[1], 28))
    return RespostaPadrao(p.sessao, kCnpjsForaDoPadrao);
  if (!Base64Valido(f[2]) && f[2] != kAssinaturaAcDesenvolvimento)
    return RespostaPadrao(p.sessao, kAssinaturaForaDoPadrao);
  c.memoria.cnpjsAssinatura = f[1];
  c.memoria.assinaturaAc = f[2];
  return RespostaTexto(CamposFiscais(p.sessao, kAssinaturaRegistrada));
}

// "<code>|<option>|<new>|<confirmation>": option 1 takes the activation
// code, option 2 the emergency code.
Resposta TrocaCodigoDeAtivacao(const Pedido& p, ContextoComando& c) {
  MemoriaSat& m = c.memoria;
  const auto f = DivideParametros(p.parametros, 4);
  const ResultadoSat invalido = CodigoInvalido("18");
  if (m.ativacao == Ativacao::naoAtivado)
    return RespostaPadrao(p.sessao, invalido);
  if (f.size() < 4 || (f[1] != "1" && f[1] != "2"))
    return ParametrosInvalidos(p.sessao, "18");
  if (f[1] == "1" && f[0] != m.codigoAtivacao)
    return RespostaPadrao(p.sessao, invalido);
  if (f[1] == "2" &&
      (c.config.codigoEmergencia.empty() || f[0] != c.config.codigoEmergencia))
    return RespostaPadrao(p.sessao, kCodigoEmergenciaIncorreto);
  if (!CodigoAceitavel(f[2])) return ParametrosInvalidos(p.sessao, "18");
  if (f[3] != f[2]) return RespostaPadrao(p.sessao, kConfirmacaoNaoConfere);
  m.codigoAtivacao = f[2];
  return RespostaPadrao(p.sessao, kCodigoAlterado);
}

}  // namespace satsim
