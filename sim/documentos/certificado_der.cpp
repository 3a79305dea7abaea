/*
 * Reads DER by hand through a small cursor, LeitorDer, whose elements are views into the caller's
 * bytes rather than copies. LeCertificadoDer walks a whole certificate and refuses leftovers at
 * the levels it opens, while ChavePublica and ModuloEExpoente go just as far as the fields they
 * need. Text goes through CorpoPem first, which strips the armour and decodes the Base64, and the
 * result then meets the same readers. Malformed input comes back as nullopt or false, so callers
 * chain reads and test the outcome once.
 */
#include "sim/documentos/certificado_der.h"

#include <algorithm>

#include "sim/cripto/cripto.h"
#include "sim/linha/base64.h"

namespace satsim {

namespace {

constexpr uint8_t kInteiro = 0x02, kBits = 0x03, kOcteto = 0x04, kOid = 0x06,
                  kSequencia = 0x30, kConjunto = 0x31, kTempoUtc = 0x17,
                  kTempoGeneralizado = 0x18;

using Bytes = std::span<const uint8_t>;

// One DER element: its tag and its content.
struct Tlv {
  uint8_t etiqueta = 0;
  // Points into the input of the reader that made it, so those bytes must outlive it.
  Bytes conteudo;
};

// Reads the elements of a content one after another.
class LeitorDer {
 public:
  explicit LeitorDer(Bytes b) : b_(b) {}

  bool Fim() const { return i_ == b_.size(); }
  // 0 stands for the end. No tag asked for here is 0, so Le(etiqueta) also fails on an exhausted
  // reader.
  uint8_t Proxima() const { return Fim() ? 0 : b_[i_]; }

  // The next element: single-byte tags, definite lengths in their shortest
  // form, inside what is left.
  std::optional<Tlv> Le() {
    // The tag and the first length byte must both be there. i_ stays at or below the size, so the
    // subtraction cannot wrap.
    if (b_.size() - i_ < 2) return std::nullopt;
    Tlv t;
    t.etiqueta = b_[i_];
    if ((t.etiqueta & 0x1F) == 0x1F) return std::nullopt;
    size_t p = i_ + 2;
    size_t tamanho = b_[i_ + 1];
    if (tamanho & 0x80) {
      const size_t bytes = tamanho & 0x7F;
      // The long form: the low seven bits count the length bytes that follow. 82 01 0A has two and
      // gives 266. A count of 0 would be the indefinite length, and a leading zero byte a length
      // not in its shortest form.
      if (bytes == 0 || bytes > 4 || b_.size() - p < bytes || b_[p] == 0)
        return std::nullopt;
      tamanho = 0;
      for (size_t k = 0; k < bytes; ++k) tamanho = tamanho << 8 | b_[p++];
      // A length under 128 belongs in the single-byte form: 81 7F is refused, 81 80 is read as
      // 128.
      if (tamanho < 0x80) return std::nullopt;
    }
    // Compared with what is left instead of adding to p, so a huge length cannot overflow the sum.
    if (b_.size() - p < tamanho) return std::nullopt;
    t.conteudo = b_.subspan(p, tamanho);
    // The cursor moves on success alone; a failed read leaves it where it was.
    i_ = p + tamanho;
    return t;
  }

  // On another tag nothing is consumed, so the caller can still read that element as something
  // else.
  std::optional<Tlv> Le(uint8_t etiqueta) {
    if (Proxima() != etiqueta) return std::nullopt;
    return Le();
  }

 private:
  Bytes b_;
  size_t i_ = 0;
};

// For example 00 80 passes, as its zero keeps 128 positive, while 00 7F is refused because 7F
// alone says the same.
bool InteiroValido(const Tlv& t) {
  const Bytes c = t.conteudo;
  if (c.empty()) return false;
  // Minimal: no leading 0x00 before a byte under 0x80, nor 0xFF before one
  // at or above it.
  return c.size() == 1 ||
         !((c[0] == 0x00 && c[1] < 0x80) || (c[0] == 0xFF && c[1] >= 0x80));
}

bool BitsValidos(const Tlv& t) {
  const Bytes c = t.conteudo;
  // The first byte counts the unused bits of the last one. With no byte after it there is nothing
  // to leave unused, so it must be 0.
  return !c.empty() && c[0] <= 7 && (c.size() > 1 || c[0] == 0);
}

// SEQUENCE { OID, parameters? }.
bool AlgoritmoValido(const std::optional<Tlv>& t) {
  // Takes the optional itself, so that callers can pass the result of a read without testing it
  // first.
  if (!t || t->etiqueta != kSequencia) return false;
  LeitorDer l(t->conteudo);
  const auto oid = l.Le(kOid);
  if (!oid || oid->conteudo.empty()) return false;
  // The parameters may be one element of whatever tag; its content is not looked into, and a
  // second element fails the end test.
  if (!l.Fim() && !l.Le()) return false;
  return l.Fim();
}

// A Name: SEQUENCE OF SET OF SEQUENCE { OID, value }.
bool NomeValido(const std::optional<Tlv>& t) {
  if (!t || t->etiqueta != kSequencia) return false;
  LeitorDer rdns(t->conteudo);
  // A Name with no parts passes, since the loop does not run, but a SET with nothing in it is
  // refused.
  while (!rdns.Fim()) {
    const auto rdn = rdns.Le(kConjunto);
    if (!rdn || rdn->conteudo.empty()) return false;
    LeitorDer atributos(rdn->conteudo);
    while (!atributos.Fim()) {
      const auto a = atributos.Le(kSequencia);
      if (!a) return false;
      LeitorDer par(a->conteudo);
      if (!par.Le(kOid) || !par.Le() || !par.Fim()) return false;
    }
  }
  return true;
}

bool SoDigitos(Bytes b) {
  return std::all_of(b.begin(), b.end(),
                     [](uint8_t c) { return c >= '0' && c <= '9'; });
}

// UTCTime YYMMDDHHMMSSZ (years 1950 to 2049) or GeneralizedTime
// YYYYMMDDHHMMSSZ, as AAAAMMDD.
std::optional<std::string> Data(const std::optional<Tlv>& t) {
  if (!t) return std::nullopt;
  const Bytes c = t->conteudo;
  const size_t digitos = t->etiqueta == kTempoUtc            ? 12
                         : t->etiqueta == kTempoGeneralizado ? 14
                                                             : 0;
  if (digitos == 0 || c.size() != digitos + 1 || c.back() != 'Z' ||
      !SoDigitos(c.first(digitos)))
    return std::nullopt;
  // Dropping the six digits of the time leaves YYMMDD or YYYYMMDD. 250131120000Z gives 250131, and
  // as its first digit is under 5 the century put in front is 20: 20250131.
  std::string d(c.begin(), c.begin() + static_cast<ptrdiff_t>(digitos - 6));
  if (digitos == 12) d.insert(0, d[0] >= '5' ? "19" : "20");
  const int mes = (d[4] - '0') * 10 + (d[5] - '0');
  const int dia = (d[6] - '0') * 10 + (d[7] - '0');
  if (mes < 1 || mes > 12 || dia < 1 || dia > 31) return std::nullopt;
  return d;
}

// The fields are read in their fixed order from one cursor, each read starting where the last
// ended, so no line here can be moved or left out alone.
std::optional<ValidadeCertificado> Tbs(Bytes conteudo) {
  LeitorDer l(conteudo);
  // The version is optional and wrapped in a context tag of its own, so it is recognised by
  // peeking; without it the serial number comes first.
  if (l.Proxima() == 0xA0) {
    const auto versao = l.Le();
    if (!versao) return std::nullopt;
    LeitorDer v(versao->conteudo);
    const auto n = v.Le(kInteiro);
    if (!n || !InteiroValido(*n) || !v.Fim()) return std::nullopt;
  }
  const auto serie = l.Le(kInteiro);
  if (!serie || !InteiroValido(*serie)) return std::nullopt;
  if (!AlgoritmoValido(l.Le()) || !NomeValido(l.Le())) return std::nullopt;
  const auto validade = l.Le(kSequencia);
  if (!validade) return std::nullopt;
  LeitorDer datas(validade->conteudo);
  ValidadeCertificado r;
  // Two statements, not two arguments of one call, whose order of evaluation C++ leaves open:
  // notBefore has to be read before notAfter.
  const auto inicio = Data(datas.Le());
  const auto fim = Data(datas.Le());
  if (!inicio || !fim || !datas.Fim()) return std::nullopt;
  r.emissao = *inicio;
  r.vencimento = *fim;
  if (!NomeValido(l.Le())) return std::nullopt;
  const auto chave = l.Le(kSequencia);
  if (!chave) return std::nullopt;
  LeitorDer spki(chave->conteudo);
  if (!AlgoritmoValido(spki.Le())) return std::nullopt;
  const auto publica = spki.Le(kBits);
  if (!publica || !BitsValidos(*publica) || !spki.Fim()) return std::nullopt;
  // issuerUniqueID [1], subjectUniqueID [2], extensions [3], in order.
  for (uint8_t etiqueta :
       {uint8_t{0x81}, uint8_t{0xA2}, uint8_t{0x82}, uint8_t{0xA3}}) {
    // Each tag is tried once, in this order, so one that is repeated or out of order stays unread
    // and makes the end test below fail.
    if (l.Proxima() == etiqueta && !l.Le()) return std::nullopt;
  }
  if (!l.Fim()) return std::nullopt;
  return r;
}

// The Base64 between PEM armour lines of that label, or the whole text when
// there is no armour and `nua` allows it; line breaks dropped.
std::optional<std::string> CorpoPem(std::string_view texto,
                                    std::string_view rotulo, bool nua) {
  // The label is matched with its dashes, so looking for PRIVATE KEY does not find the armour of
  // an RSA PRIVATE KEY.
  const std::string inicio = "-----BEGIN " + std::string(rotulo) + "-----";
  const std::string fim = "-----END " + std::string(rotulo) + "-----";
  std::string_view corpo = texto;
  const size_t a = texto.find(inicio);
  if (a != std::string_view::npos) {
    // Searched for after the opening line, so an END that stands before it does not count.
    const size_t b = texto.find(fim, a + inicio.size());
    if (b == std::string_view::npos) return std::nullopt;
    // Nothing but blanks around the armour.
    for (std::string_view fora :
         {texto.substr(0, a), texto.substr(b + fim.size())})
      for (char c : fora)
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
          return std::nullopt;
    corpo = texto.substr(a + inicio.size(), b - a - inicio.size());
  } else if (!nua) {
    return std::nullopt;
  }
  // Blanks are dropped from bare text but kept inside armour, where it is left to the decoder to
  // accept them or not.
  std::string limpo;
  for (char c : corpo)
    if (c != '\r' && c != '\n' &&
        (a != std::string_view::npos || (c != ' ' && c != '\t')))
      limpo.push_back(c);
  std::string bytes;
  if (limpo.empty() || !DecodificaBase64(limpo, &bytes)) return std::nullopt;
  return bytes;
}

// A view, not a copy: the string must stay alive and unchanged while it is used.
Bytes ComoBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// RSAPrivateKey: SEQUENCE { version 0, n, e, d, p, q, dp, dq, qinv }.
bool Pkcs1Valida(Bytes der) {
  LeitorDer externo(der);
  const auto seq = externo.Le(kSequencia);
  if (!seq || !externo.Fim()) return false;
  LeitorDer l(seq->conteudo);
  for (int i = 0; i < 9; ++i) {
    const auto n = l.Le(kInteiro);
    if (!n || !InteiroValido(*n)) return false;
  }
  // A tenth element after the nine integers is refused.
  return l.Fim();
}

// The first two INTEGERs of a SEQUENCE (after `pular` of them): n and e of
// an RSA key.
std::optional<std::pair<Bytes, Bytes>> ModuloEExpoente(Bytes der, int pular) {
  // `pular` is 0 for the public key, which starts with the modulus, and 1 for PKCS#1, whose
  // version comes first. The spans returned point into `der`.
  LeitorDer externo(der);
  const auto seq = externo.Le(kSequencia);
  if (!seq) return std::nullopt;
  LeitorDer l(seq->conteudo);
  for (int i = 0; i < pular; ++i)
    if (!l.Le(kInteiro)) return std::nullopt;
  const auto n = l.Le(kInteiro);
  const auto e = l.Le(kInteiro);
  if (!n || !e) return std::nullopt;
  return std::pair{n->conteudo, e->conteudo};
}

// The certificate's SubjectPublicKeyInfo's key, the BIT STRING's bytes.
std::optional<Bytes> ChavePublica(Bytes der) {
  LeitorDer externo(der);
  const auto cert = externo.Le(kSequencia);
  if (!cert) return std::nullopt;
  LeitorDer c(cert->conteudo);
  const auto tbs = c.Le(kSequencia);
  if (!tbs) return std::nullopt;
  LeitorDer l(tbs->conteudo);
  // The optional version is stepped over first, so that the five reads below start at the serial
  // number in either case.
  if (l.Proxima() == 0xA0) l.Le();
  for (int i = 0; i < 5; ++i)  // serial, algorithm, issuer, validity, subject
    if (!l.Le()) return std::nullopt;
  const auto spki = l.Le(kSequencia);
  if (!spki) return std::nullopt;
  LeitorDer s(spki->conteudo);
  s.Le();
  const auto bits = s.Le(kBits);
  // The first byte must say that no bits are unused, as the key is whole bytes; it is then cut off
  // and the DER of the key remains.
  if (!bits || bits->conteudo.size() < 2 || bits->conteudo[0] != 0)
    return std::nullopt;
  return bits->conteudo.subspan(1);
}

}  // namespace

// Compares the encoded bytes, not numbers. That is enough because minimal DER has one encoding for
// each integer; a padded one would count as different.
bool ChaveDoCertificado(Bytes chavePkcs1, Bytes certificado) {
  const auto publica = ChavePublica(certificado);
  if (!publica) return false;
  const auto doCertificado = ModuloEExpoente(*publica, 0);
  const auto daChave = ModuloEExpoente(chavePkcs1, 1);
  const auto igual = [](Bytes a, Bytes b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  };
  return doCertificado && daChave &&
         igual(doCertificado->first, daChave->first) &&
         igual(doCertificado->second, daChave->second);
}

std::optional<ValidadeCertificado> LeCertificadoDer(Bytes der) {
  LeitorDer externo(der);
  const auto certificado = externo.Le(kSequencia);
  if (!certificado || !externo.Fim()) return std::nullopt;
  LeitorDer l(certificado->conteudo);
  const auto tbs = l.Le(kSequencia);
  if (!tbs) return std::nullopt;
  // The validity is kept aside until the outer algorithm and signature have been read too, so
  // dates are not returned from a truncated certificate.
  const auto validade = Tbs(tbs->conteudo);
  if (!validade || !AlgoritmoValido(l.Le())) return std::nullopt;
  const auto assinatura = l.Le(kBits);
  if (!assinatura || !BitsValidos(*assinatura) || !l.Fim()) return std::nullopt;
  return validade;
}

ValidadeCertificado ValidadeCertificadoDispositivo() {
  return LeCertificadoDer(cripto::CertificadoDispositivoDer())
      .value_or(ValidadeCertificado{});
}

std::optional<std::vector<uint8_t>> DerDoCertificadoTexto(
    std::string_view texto) {
  // True lets Base64 without armour through; the key reader below passes false and insists on the
  // armour.
  const auto bytes = CorpoPem(texto, "CERTIFICATE", true);
  if (!bytes) return std::nullopt;
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

bool CertificadoDerValido(std::string_view texto) {
  const auto der = DerDoCertificadoTexto(texto);
  return der && LeCertificadoDer(*der).has_value();
}

std::optional<std::vector<uint8_t>> ChavePkcs1DoPem(std::string_view pem) {
  if (const auto pkcs1 = CorpoPem(pem, "RSA PRIVATE KEY", false)) {
    // Once this armour is found and decoded the answer is final: a bad key here does not fall
    // through to the PKCS#8 attempt.
    if (!Pkcs1Valida(ComoBytes(*pkcs1))) return std::nullopt;
    return std::vector<uint8_t>(pkcs1->begin(), pkcs1->end());
  }
  // PrivateKeyInfo: SEQUENCE { version, AlgorithmIdentifier (rsaEncryption),
  // OCTET STRING { RSAPrivateKey }, ... }.
  const auto pkcs8 = CorpoPem(pem, "PRIVATE KEY", false);
  if (!pkcs8) return std::nullopt;
  LeitorDer externo(ComoBytes(*pkcs8));
  const auto seq = externo.Le(kSequencia);
  if (!seq || !externo.Fim()) return std::nullopt;
  LeitorDer l(seq->conteudo);
  const auto versao = l.Le(kInteiro);
  const auto algoritmo = l.Le(kSequencia);
  if (!versao || !algoritmo) return std::nullopt;
  static constexpr uint8_t kRsa[] = {0x2A, 0x86, 0x48, 0x86, 0xF7,
                                     0x0D, 0x01, 0x01, 0x01};
  LeitorDer alg(algoritmo->conteudo);
  const auto oid = alg.Le(kOid);
  if (!oid || !std::equal(oid->conteudo.begin(), oid->conteudo.end(),
                          std::begin(kRsa), std::end(kRsa)))
    return std::nullopt;
  // Elements after the OCTET STRING are let pass, since PKCS#8 allows attributes there. What is
  // returned is the inner key, so both kinds of file end in the same form.
  const auto chave = l.Le(kOcteto);
  if (!chave || !Pkcs1Valida(chave->conteudo)) return std::nullopt;
  return std::vector<uint8_t>(chave->conteudo.begin(), chave->conteudo.end());
}

}  // namespace satsim
