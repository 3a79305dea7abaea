/*
 * Turns one reply payload into a sending plan: timed chunks of bytes that make up the correct
 * frame, or a deliberately damaged, late or missing one. PlanejaEnvio builds the correct frame
 * first, asks FalhaAplica whether this request falls in the configured range, and then cuts,
 * alters, delays or replaces that frame according to the mode. Nothing is written to the line
 * here: waits, trickle and hang-up are only recorded in the plan, for whoever carries it out. One
 * table of names serves both directions between a mode and its text.
 */
#include "sim/linha/falha.h"

#include <array>
#include <utility>

#include "sim/linha/quadro.h"

namespace satsim {

namespace {

// A new mode needs a row here and a larger array size: without the row NomeModoFalha gives an
// empty text and LeModoFalha refuses the name.
constexpr std::array<std::pair<ModoFalha, std::string_view>, 15> kNomes = {{
    {ModoFalha::nenhuma, "nenhuma"},
    {ModoFalha::silencio, "silencio"},
    {ModoFalha::atraso, "atraso"},
    {ModoFalha::gotejamento, "gotejamento"},
    {ModoFalha::controle, "controle"},
    {ModoFalha::checksumErrado, "checksum"},
    {ModoFalha::curto, "curto"},
    {ModoFalha::comprimentoZero, "zero"},
    {ModoFalha::comprimentoEnorme, "enorme"},
    {ModoFalha::metade, "metade"},
    {ModoFalha::desliga, "desliga"},
    {ModoFalha::lixo, "lixo"},
    {ModoFalha::partido, "partido"},
    {ModoFalha::atrasados, "atrasados"},
    {ModoFalha::cortado, "cortado"},
}};

size_t OuPadrao(size_t valor, size_t padrao) {
  return valor == 0 ? padrao : valor;
}

std::vector<uint8_t> Inicio(const std::vector<uint8_t>& q, size_t n) {
  return std::vector<uint8_t>(
      q.begin(), q.begin() + static_cast<ptrdiff_t>(std::min(n, q.size())));
}

// The reply with another session in its first field: the session number
// plus one, written with as many digits.
std::vector<uint8_t> DeOutraSessao(std::span<const uint8_t> resposta) {
  std::vector<uint8_t> outra(resposta.begin(), resposta.end());
  size_t fim = 0;
  while (fim < outra.size() && outra[fim] != '|') ++fim;
  // Adds one from the last digit leftwards, so 000005 becomes 000006 and 000199 becomes 000200.
  // When all digits were 9 the loop runs out and a 1 goes in front: 999 becomes 1000, one digit
  // longer.
  for (size_t i = fim; i-- > 0;) {
    if (outra[i] < '0' || outra[i] > '9') break;
    if (outra[i] != '9') {
      ++outra[i];
      return outra;
    }
    outra[i] = '0';
  }
  outra.insert(outra.begin(), '1');
  return outra;
}

}  // namespace

std::string_view NomeModoFalha(ModoFalha modo) {
  for (const auto& [m, nome] : kNomes)
    if (m == modo) return nome;
  return "";
}

bool LeModoFalha(std::string_view nome, ModoFalha* modo) {
  for (const auto& [m, n] : kNomes)
    if (n == nome) {
      *modo = m;
      return true;
    }
  return false;
}

bool FalhaAplica(const ConfiguracaoFalha& falha, int numeroRequisicao) {
  return falha.modo != ModoFalha::nenhuma &&
         numeroRequisicao >= falha.primeira &&
         (falha.ultima == 0 || numeroRequisicao <= falha.ultima);
}

PlanoEnvio PlanejaEnvio(const ConfiguracaoFalha& falha, int numeroRequisicao,
                        uint8_t sequencia, std::span<const uint8_t> resposta,
                        std::mt19937& aleatorio) {
  PlanoEnvio plano;
  std::vector<uint8_t> quadro = MontaQuadroResposta(sequencia, resposta);
  auto envia = [&](std::vector<uint8_t> bytes, int esperaMs = 0) {
    plano.passos.push_back(
        {std::chrono::milliseconds(esperaMs), std::move(bytes)});
  };
  if (!FalhaAplica(falha, numeroRequisicao)) {
    // With `ultima` 2, request 3 is the one held back by intervaloMs. The test against 0 matters
    // for an endless range that starts late: with `primeira` 2 and `ultima` 0, request 1 would
    // otherwise match 0 + 1 and wait.
    const bool depoisDosAtrasados = (falha.modo == ModoFalha::partido ||
                                     falha.modo == ModoFalha::atrasados) &&
                                    falha.ultima != 0 &&
                                    numeroRequisicao == falha.ultima + 1;
    envia(std::move(quadro), depoisDosAtrasados ? falha.intervaloMs : 0);
    return plano;
  }
  switch (falha.modo) {
    case ModoFalha::nenhuma:
      envia(std::move(quadro));
      break;
    case ModoFalha::silencio:
      break;
    case ModoFalha::atraso:
      envia(std::move(quadro), falha.atrasoMs);
      break;
    case ModoFalha::atrasados:
      envia(std::move(quadro), numeroRequisicao == falha.primeira
                                   ? falha.atrasoMs
                                   : falha.intervaloMs);
      break;
    case ModoFalha::cortado: {
      const std::vector<uint8_t> outra = DeOutraSessao(resposta);
      std::vector<uint8_t> q =
          MontaCabecalhoResposta(sequencia, falha.comprimentoDeclarado);
      q.insert(q.end(), outra.begin(), outra.end());
      // The header takes 13 bytes, so the default of 22 keeps 9 payload bytes, such as 000006|06
      // when the real reply begins 000005|06. Fewer than 13 cuts the header itself.
      q.resize(std::min(q.size(), OuPadrao(falha.bytes, 22)));
      if (falha.atrasoMs == 0) {
        q.insert(q.end(), quadro.begin(), quadro.end());
        envia(std::move(q));
      } else {
        envia(std::move(q));
        envia(std::move(quadro), falha.atrasoMs);
      }
      break;
    }
    case ModoFalha::gotejamento:
      envia(MontaCabecalhoResposta(sequencia, falha.comprimentoDeclarado));
      plano.goteja = true;
      plano.intervaloGotejamento = std::chrono::milliseconds(falha.intervaloMs);
      break;
    case ModoFalha::controle:
      envia(MontaQuadroControle(falha.codigoControle, sequencia,
                                falha.valorControle, falha.tamanhoControle));
      break;
    case ModoFalha::checksumErrado:
      // Flipping all the bits can never give the same byte back, so the checksum is wrong whatever
      // the payload.
      quadro.back() = static_cast<uint8_t>(quadro.back() ^ 0xFF);
      envia(std::move(quadro));
      break;
    case ModoFalha::curto:
      // The default of 8 ends inside the 13-byte header, before the length field at offsets 9 to
      // 12.
      envia(Inicio(quadro, OuPadrao(falha.bytes, 8)));
      break;
    case ModoFalha::comprimentoZero: {
      std::vector<uint8_t> vazio = MontaQuadroResposta(sequencia, {});
      envia(std::move(vazio));
      break;
    }
    case ModoFalha::comprimentoEnorme: {
      std::vector<uint8_t> q =
          MontaCabecalhoResposta(sequencia, falha.comprimentoDeclarado);
      const size_t n = std::min(OuPadrao(falha.bytes, 4), resposta.size());
      q.insert(q.end(), resposta.begin(),
               resposta.begin() + static_cast<ptrdiff_t>(n));
      envia(std::move(q));
      break;
    }
    case ModoFalha::metade:
      envia(Inicio(quadro, quadro.size() / 2));
      break;
    case ModoFalha::desliga:
      envia(Inicio(quadro, quadro.size() / 2));
      plano.desliga = true;
      break;
    case ModoFalha::partido: {
      // Clamped, so that a frame no longer than `bytes` goes out whole in the first step and the
      // second step is empty instead of starting past the end.
      const size_t n = std::min(OuPadrao(falha.bytes, 20), quadro.size());
      envia(Inicio(quadro, n));
      envia(std::vector<uint8_t>(quadro.begin() + static_cast<ptrdiff_t>(n),
                                 quadro.end()),
            falha.atrasoMs);
      break;
    }
    case ModoFalha::lixo: {
      std::vector<uint8_t> q(OuPadrao(falha.bytes, 16));
      // The only use of the generator: the other modes leave its sequence where it was.
      for (uint8_t& b : q) b = static_cast<uint8_t>(aleatorio() & 0xFF);
      q.insert(q.end(), quadro.begin(), quadro.end());
      envia(std::move(q));
      break;
    }
  }
  return plano;
}

}  // namespace satsim
