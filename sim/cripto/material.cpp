/*
 * Decides which key and certificate the device works with: the pair embedded by the build, or,
 * once SubstituiMaterial has run, the copies held in one process-wide object. Both switch on the
 * same flag, so a key is not paired with the other set's certificate.
 */
#include "sim/cripto/material.h"

#include <vector>

#include "sim/cripto/cripto.h"
#include "sim/cripto/material_embutido.h"

namespace satsim::cripto {

namespace {

struct Substituto {
  bool ativo = false;
  std::vector<uint8_t> chave;
  std::vector<uint8_t> certificado;
};

// Built on first use, so it is ready even if called during another file's static initialisation.
Substituto& Atual() {
  static Substituto s;
  return s;
}

}  // namespace

std::span<const uint8_t> ChavePrivadaPkcs1Der() {
  const Substituto& s = Atual();
  return s.ativo ? std::span<const uint8_t>(s.chave)
                 : kChaveDispositivoEmbutida;
}

std::span<const uint8_t> CertificadoDispositivoPadraoDer() {
  return kCertificadoDispositivoEmbutido;
}

std::span<const uint8_t> CertificadoAcDer() { return kCertificadoAcEmbutido; }

std::span<const uint8_t> CertificadoMaterialDer() {
  const Substituto& s = Atual();
  return s.ativo ? std::span<const uint8_t>(s.certificado)
                 : kCertificadoDispositivoEmbutido;
}

void SubstituiMaterial(std::span<const uint8_t> chavePkcs1Der,
                       std::span<const uint8_t> certificadoDer) {
  Substituto& s = Atual();
  // Reallocates or overwrites the buffers, so spans of an earlier replacement must not be kept
  // across this call.
  s.chave.assign(chavePkcs1Der.begin(), chavePkcs1Der.end());
  s.certificado.assign(certificadoDer.begin(), certificadoDer.end());
  s.ativo = true;
}

// Every implementation of the seam signs with the material in use, so the
// certificate that documents carry is that material's.
std::span<const uint8_t> CertificadoDispositivoDer() {
  return CertificadoMaterialDer();
}

}  // namespace satsim::cripto
