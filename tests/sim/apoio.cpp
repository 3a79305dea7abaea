/*
 * Builds what a host sends to the device and takes apart what comes back, for the simulator's
 * tests. A sale goes from its XML through compression and a length prefix into the request text,
 * and QuadroPedido wraps that text with a header and a checksum. AbreCliente gives a locked raw
 * terminal descriptor on which Escreve sends the frame and LeQuadro reads the reply within a time
 * limit. TextoDoHost then turns a sale's reply back into plain text that Campos can split. The
 * rest is sample XML and a temporary directory that lasts as long as its object.
 */
#include "apoio.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace satsim_teste {

Bytes ParaBytes(std::string_view texto) {
  return Bytes(texto.begin(), texto.end());
}

std::string ParaTexto(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The length is four bytes, low byte first, and the checksum is the low byte of the sum. Sequence
// 5 with the payload "A" gives 1 5 0 0 1 0 0 0 65 71, where 71 = 5 + 1 + 65.
Bytes QuadroPedido(uint8_t sequencia, const Bytes& carga) {
  const uint32_t l = static_cast<uint32_t>(carga.size());
  Bytes q = {1,
             sequencia,
             0,
             0,
             static_cast<uint8_t>(l),
             static_cast<uint8_t>(l >> 8),
             static_cast<uint8_t>(l >> 16),
             static_cast<uint8_t>(l >> 24)};
  q.insert(q.end(), carga.begin(), carga.end());
  unsigned soma = 0;
  // Starts at 1 because the leading byte is not part of the sum.
  for (size_t i = 1; i < q.size(); ++i) soma += q[i];
  q.push_back(static_cast<uint8_t>(soma));
  return q;
}

// Empty fields are kept, so n separators give n + 1 fields: "a||" gives "a", "" and "", and an
// empty text gives one empty field.
std::vector<std::string> Campos(std::string_view texto) {
  std::vector<std::string> c;
  size_t de = 0;
  for (;;) {
    const size_t p = texto.find('|', de);
    // After the last separator p is npos and the count is huge; substr cuts it to what is left,
    // which yields the final field.
    c.emplace_back(texto.substr(de, p - de));
    if (p == std::string_view::npos) return c;
    de = p + 1;
  }
}

// In a sale's reply the part after the sixth separator is a four-byte length and a zlib stream,
// which may itself contain '|'. It has to be inflated before the text can be split; replies to
// other commands pass unchanged.
std::string TextoDoHost(std::string_view comando, const Bytes& resposta) {
  const std::string texto = ParaTexto(resposta);
  if (comando != "EnviarDadosVenda") return texto;
  size_t p = 0;
  for (int i = 0; i < 6; ++i) {
    p = texto.find('|', p);
    // A reply with fewer than six separators has no stream to inflate and is returned whole.
    if (p == std::string::npos) return texto;
    ++p;
  }
  // Too short to hold the length: only the text before it is returned. This check also keeps the
  // subtraction below from going under zero.
  if (p + 4 > resposta.size()) return texto.substr(0, p);
  const uint32_t m = uint32_t{resposta[p]} | uint32_t{resposta[p + 1]} << 8 |
                     uint32_t{resposta[p + 2]} << 16 |
                     uint32_t{resposta[p + 3]} << 24;
  // Written as a subtraction so that a huge m cannot overflow a sum. A length beyond the received
  // bytes drops the stream; bytes left over after it are ignored.
  if (m > resposta.size() - p - 4) return texto.substr(0, p);
  return texto.substr(0, p) + Inflaciona(resposta.data() + p + 4, m);
}

std::string Junta(const std::vector<std::string>& campos) {
  std::string t;
  for (size_t i = 0; i < campos.size(); ++i) {
    if (i > 0) t.push_back('|');
    t += campos[i];
  }
  return t;
}

Bytes Comprime(std::string_view texto) {
  // The output starts at zlib's worst-case size; compress2 then sets n to the size used, and
  // without the resize the stream would end in stray zeros.
  uLongf n = compressBound(static_cast<uLong>(texto.size()));
  Bytes saida(n);
  compress2(saida.data(), &n, reinterpret_cast<const Bytef*>(texto.data()),
            static_cast<uLong>(texto.size()), 2);
  saida.resize(n);
  return saida;
}

std::string Inflaciona(const uint8_t* dados, size_t n) {
  // A fixed ceiling of 8 MiB: a larger text makes uncompress fail. A failure gives the marker text
  // and no exception, so a test sees it in its comparison.
  std::string saida(8u << 20, '\0');
  uLongf tamanho = static_cast<uLongf>(saida.size());
  if (uncompress(reinterpret_cast<Bytef*>(saida.data()), &tamanho, dados,
                 static_cast<uLong>(n)) != Z_OK)
    return "<inflate falhou>";
  saida.resize(tamanho);
  return saida;
}

// Characters outside the alphabet, '=' and line breaks included, are skipped, so this does not
// check that the input is well formed. "TWE=" gives 19, 22 and 4, whose 18 bits make "Ma" with two
// bits left unused.
std::string DecodificaBase64(std::string_view texto) {
  auto valor = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string saida;
  uint32_t acumulado = 0;
  int bits = 0;
  for (char c : texto) {
    const int v = valor(c);
    if (v < 0) continue;
    // Older bits fall off the top of the unsigned value, which does no harm as fewer than eight
    // are still pending at each step.
    acumulado = acumulado << 6 | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      saida.push_back(static_cast<char>((acumulado >> bits) & 0xFF));
    }
  }
  return saida;
}

Bytes ParametrosVenda(std::string_view codigo, std::string_view xml) {
  const Bytes fluxo = Comprime(xml);
  Bytes p = ParaBytes(codigo);
  p.push_back('|');
  const uint32_t n = static_cast<uint32_t>(fluxo.size());
  // Low byte first, as TextoDoHost reads it: a stream of 300 bytes gives 44 1 0 0.
  for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(n >> (8 * i)));
  p.insert(p.end(), fluxo.begin(), fluxo.end());
  return p;
}

Bytes PedidoVenda(std::string_view sessao, std::string_view codigo,
                  std::string_view xml) {
  // The result is binary from the length onwards, so it is kept as Bytes and must not be split at
  // '|' as a whole.
  Bytes p = ParaBytes(std::string(sessao) + "|EnviarDadosVenda|");
  const Bytes parametros = ParametrosVenda(codigo, xml);
  p.insert(p.end(), parametros.begin(), parametros.end());
  return p;
}

// Item 1 comes to 2 * 10.00 and item 2 to 0.5 * 3.333 less 1.00, about 20.67 together, so the
// 30.00 paid leaves change. The names carry accents in UTF-8, as the header declares. signAC goes
// in without escaping, so it must not contain markup.
std::string VendaExemplo(std::string_view signAC) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<CFe><infCFe versaoDadosEnt=\"0.08\">"
         "<ide><CNPJ>16716114000172</CNPJ><signAC>" +
         std::string(signAC) +
         "</signAC><numeroCaixa>001</numeroCaixa></ide>"
         "<emit><CNPJ>08723218000186</CNPJ><IE>149626224113</IE>"
         "<indRatISSQN>N</indRatISSQN></emit>"
         "<dest><CPF>12345678909</CPF></dest>"
         "<det nItem=\"1\"><prod><cProd>1</cProd><xProd>Caf\xc3\xa9</xProd>"
         "<CFOP>5102</CFOP><uCom>un</uCom><qCom>2.0000</qCom>"
         "<vUnCom>10.00</vUnCom><indRegra>A</indRegra></prod>" +
         ImpostoSimples() +
         "</det>"
         "<det nItem=\"2\"><prod><cProd>2</cProd><xProd>P\xc3\xa3o</xProd>"
         "<CFOP>5102</CFOP><uCom>kg</uCom><qCom>0.5000</qCom>"
         "<vUnCom>3.333</vUnCom><indRegra>A</indRegra><vDesc>1.00</vDesc>"
         "</prod>" +
         ImpostoSimples() +
         "</det>"
         "<total><vCFeLei12741>1.00</vCFeLei12741></total>"
         "<pgto><MP><cMP>01</cMP><vMP>30.00</vMP></MP></pgto>"
         "</infCFe></CFe>";
}

std::string ImpostoSimples() {
  return "<imposto><ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN>"
         "</ICMSSN102></ICMS><PIS><PISSN><CST>49</CST></PISSN></PIS>"
         "<COFINS><COFINSSN><CST>49</CST></COFINSSN></COFINS></imposto>";
}

std::string CancelamentoExemplo(std::string_view chaveConsulta,
                                std::string_view signAC) {
  // The "a|b" puts the protocol's separator inside the XML: a receiver that cuts at every '|'
  // would break this request.
  return "<CFeCanc><infCFe chCanc=\"" + std::string(chaveConsulta) +
         "\"><ide><CNPJ>16716114000172</CNPJ><signAC>" + std::string(signAC) +
         "</signAC><numeroCaixa>001</numeroCaixa>"
         "</ide><emit/><dest/><total/><infAdic><infCpl>a|b</infCpl>"
         "</infAdic></infCFe></CFeCanc>";
}

std::string RedeIpFixo() {
  return "<config><tipoInter>ETHE</tipoInter><tipoLan>IPFIX</tipoLan>"
         "<lanIP>10.0.0.5</lanIP><lanMask>255.0.0.0</lanMask>"
         "<lanGW>10.0.0.1</lanGW><lanDNS1>10.0.0.2</lanDNS1>"
         "<lanDNS2>10.0.0.3</lanDNS2></config>";
}

// Returns a descriptor the caller must close, or -1 if the path cannot be opened or another
// opening holds the lock.
int AbreCliente(const std::string& caminho) {
  const int fd = open(caminho.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t{};
  tcgetattr(fd, &t);
  // Raw mode turns off echo, line editing and newline translation, which would alter binary
  // frames.
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  // Does not wait: a second opening of the same path is refused at once, and the lock goes when
  // the descriptor is closed.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void Escreve(int fd, const Bytes& bytes) {
  size_t feitos = 0;
  // write may take only part of the bytes, so it is repeated from where it stopped.
  while (feitos < bytes.size()) {
    const ssize_t k = write(fd, bytes.data() + feitos, bytes.size() - feitos);
    if (k <= 0) throw std::runtime_error("write falhou");
    feitos += static_cast<size_t>(k);
  }
}

// The limit covers the whole call and not each read. On timeout, end of file or error it returns
// what has arrived, so callers must check the size.
Bytes LeAte(int fd, size_t n, std::chrono::milliseconds limite) {
  Bytes lidos;
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (lidos.size() < n) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
        fim - std::chrono::steady_clock::now());
    if (resta.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(resta.count())) <= 0) break;
    uint8_t bloco[65536];
    // Asks for no more than is still missing, so bytes of a following frame stay in the descriptor
    // for the next call.
    const size_t pede = std::min(sizeof bloco, n - lidos.size());
    const ssize_t k = read(fd, bloco, pede);
    if (k <= 0) break;
    lidos.insert(lidos.end(), bloco, bloco + k);
  }
  return lidos;
}

Bytes LeQuadro(int fd, std::chrono::milliseconds limite) {
  // Thirteen bytes are the reply's header, and the last four of them hold the payload length, low
  // byte first.
  Bytes q = LeAte(fd, 13, limite);
  if (q.size() < 13) return q;
  const uint32_t d = uint32_t{q[9]} | uint32_t{q[10]} << 8 |
                     uint32_t{q[11]} << 16 | uint32_t{q[12]} << 24;
  // The one extra byte closes the frame after the payload; it is returned but not checked here.
  // The limit starts afresh for this read, so the whole call can take up to twice limite.
  const Bytes resto = LeAte(fd, size_t{d} + 1, limite);
  q.insert(q.end(), resto.begin(), resto.end());
  return q;
}

DiretorioTemporario::DiretorioTemporario() {
  std::string modelo =
      (std::filesystem::temp_directory_path() / "satsim-XXXXXX").string();
  // mkdtemp replaces the X's in place, so modelo holds the real path afterwards and must be a
  // writable buffer.
  if (mkdtemp(modelo.data()) == nullptr)
    throw std::runtime_error("mkdtemp falhou");
  caminho_ = modelo;
}

DiretorioTemporario::~DiretorioTemporario() {
  std::error_code e;
  // The error_code form does not throw on a failed removal; an exception leaving a destructor
  // would end the test program.
  std::filesystem::remove_all(caminho_, e);
}

}  // namespace satsim_teste
