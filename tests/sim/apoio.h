// What the simulator's tests share: the host's side of the frames, written
// here on its own, and a raw client on the pty.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace satsim_teste {

using Bytes = std::vector<uint8_t>;

Bytes ParaBytes(std::string_view texto);
std::string ParaTexto(const Bytes& bytes);

// A request frame: 1, seq, 0, 0, L (little-endian), payload, checksum of
// bytes 1 to 7 + L.
Bytes QuadroPedido(uint8_t sequencia, const Bytes& carga);

// The '|'-separated fields of a text (the last one possibly empty).
std::vector<std::string> Campos(std::string_view texto);
// The fields joined with '|' again.
std::string Junta(const std::vector<std::string>& campos);

// The reply text as the library hands it to the host: the reply itself, but
// for EnviarDadosVenda, with a sixth '|', the six fields followed by the
// inflated stream (4-byte little-endian length, zlib) that comes after them.
std::string TextoDoHost(std::string_view comando, const Bytes& resposta);

Bytes Comprime(std::string_view texto);
std::string Inflaciona(const uint8_t* dados, size_t n);
std::string DecodificaBase64(std::string_view texto);

// EnviarDadosVenda's parameters: code, '|', N little-endian, zlib stream.
Bytes ParametrosVenda(std::string_view codigo, std::string_view xml);
// The whole request payload with the session prefix.
Bytes PedidoVenda(std::string_view sessao, std::string_view codigo,
                  std::string_view xml);

// A sale document of two items (2 x 10.00 and 0.5 x 3.333 rounded, less
// 1.00), total 20.67, paid 30.00, for the buyer CPF 12345678909, naming the
// development-kit values of a default device.
inline constexpr char kAssinaturaDesenvolvimento[] =
    "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
// The signAC a test associates a device fresh from the factory with.
inline constexpr char kAssinaturaTeste[] = "c2F0cWVsbW8gdGVzdGU=";
std::string VendaExemplo(std::string_view signAC = kAssinaturaDesenvolvimento);

// An item's imposto in the Simples Nacional groups (no values).
std::string ImpostoSimples();

// A CFeCanc document as a point of sale sends it, for the sale whose
// chaveConsulta ("CFe" and 44 digits) is given.
std::string CancelamentoExemplo(
    std::string_view chaveConsulta,
    std::string_view signAC = kAssinaturaDesenvolvimento);

// A <config> document with fixed addresses 10.0.0.5/255.0.0.0, gateway
// 10.0.0.1, DNS 10.0.0.2 and 10.0.0.3.
std::string RedeIpFixo();

// The raw client: opens the slave as a host would (raw, exclusive flock).
int AbreCliente(const std::string& caminho);
void Escreve(int fd, const Bytes& bytes);
// Reads until n bytes have come or the limit has passed.
Bytes LeAte(int fd, size_t n, std::chrono::milliseconds limite);
// Reads one data frame (header, then the declared payload and checksum).
Bytes LeQuadro(int fd, std::chrono::milliseconds limite);

// A private directory, removed with what it holds.
class DiretorioTemporario {
 public:
  DiretorioTemporario();
  ~DiretorioTemporario();
  const std::string& Caminho() const { return caminho_; }

 private:
  std::string caminho_;
};

}  // namespace satsim_teste
