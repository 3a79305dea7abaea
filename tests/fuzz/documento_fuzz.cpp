// satsim's readers of what a host sends: the XML reader and writers, the
// sale and cancellation builders (layout check, rules, signatures), and the
// certificate and key checks. The first byte picks which; the rest is the
// input. Nothing may crash, hang or read past its input, and whatever the
// reader takes it writes back as a document it takes again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/documentos/arvore_xml.h"
#include "sim/documentos/certificado_der.h"
#include "sim/documentos/cfe_autorizado.h"
#include "sim/documentos/cfe_cancelamento.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n) {
  if (n == 0) return 0;
  const std::string_view texto(reinterpret_cast<const char*>(dados + 1), n - 1);
  switch (dados[0] % 4) {
    case 0: {
      const auto d = satsim::LeXml(texto);
      if (!d) break;
      const std::string escrito =
          d->prologo + satsim::EscreveXml(d->raiz, d->codificacao);
      if (!satsim::LeXml(escrito)) __builtin_trap();
      satsim::EscreveCanonico(d->raiz);
      break;
    }
    case 1: {
      satsim::DadosEmissao e;
      e.numeroSerie = "900004019";
      e.instante = 1715000000;
      satsim::AutorizaCFe(texto, e, satsim::ContribuinteDesenvolvimento(),
                          {satsim::kCnpjSoftwareHouseDesenvolvimento,
                           satsim::kAssinaturaAcDesenvolvimento});
      break;
    }
    case 2: {
      satsim::VendaAutorizada v;
      v.chave = "35240508723218000186599000040190000011234565";
      v.timeStamp = "20240506125320";
      v.total = "10.50";
      satsim::DadosCancelamento e;
      e.numeroSerie = "900004019";
      e.instante = 1715000100;
      satsim::AutorizaCancelamento(texto, v, e,
                                   {satsim::kCnpjSoftwareHouseDesenvolvimento,
                                    satsim::kAssinaturaAcDesenvolvimento});
      break;
    }
    default: {
      satsim::CertificadoDerValido(texto);
      satsim::LeCertificadoDer(
          {reinterpret_cast<const uint8_t*>(texto.data()), texto.size()});
      satsim::ChavePkcs1DoPem(texto);
      break;
    }
  }
  return 0;
}
