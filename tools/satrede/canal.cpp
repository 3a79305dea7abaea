/*
 * Packs messages into length-prefixed frames and takes them apart again. The sender serialises a
 * whole message before writing it; the receiver waits for the four prefix bytes, checks the
 * length, then waits for the body and parses it. Received bytes stay in one process-wide buffer
 * between calls, so two threads must not receive at once.
 */
#include "canal.h"

#include <algorithm>
#include <cstdlib>

#include "plataforma/plataforma.h"

namespace satrede {
namespace {

void PoeComprimento(std::string* s, uint32_t n) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(n >> (8 * i)));
}

// What the worker has read from its channel and not yet taken: one read
// often brings a command and the one queued behind it, so that the next
// command costs no system call.
struct Recebidos {
  CanalTrabalhador fd = -1;
  std::string bytes;
  size_t inicio = 0;  // the first byte not taken
};
Recebidos recebidos;

constexpr size_t kLeitura = 64 * 1024;

// At least n bytes not taken in the buffer; false at the end of the channel
// or on an error.
bool Garante(CanalTrabalhador fd, size_t n) {
  Recebidos& r = recebidos;
  // Bytes left over from another channel are dropped, as they cannot belong to this one's
  // messages.
  if (r.fd != fd) {
    r = Recebidos{};
    r.fd = fd;
  }
  if (r.inicio == r.bytes.size()) {
    r.bytes.clear();
    r.inicio = 0;
  }
  while (r.bytes.size() - r.inicio < n) {
    const size_t tinha = r.bytes.size();
    r.bytes.resize(tinha + std::max(kLeitura, n - (tinha - r.inicio)));
    const long lidos =
        LeCanalDisponivel(fd, &r.bytes[tinha], r.bytes.size() - tinha);
    // Cut back to what arrived, also on failure, or the zeros added by resize would count as
    // received bytes.
    r.bytes.resize(tinha + static_cast<size_t>(std::max(0L, lidos)));
    if (lidos <= 0) return false;
  }
  return true;
}

}  // namespace

// Least significant byte first: 00 01 00 00 is 256.
uint32_t LeComprimento(const unsigned char p[4]) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
         uint32_t{p[3]} << 24;
}

// A single field "a" = "xy" makes a body of 4 + (4 + 1) + (4 + 2) = 15 bytes; the prefix says 15,
// without its own four.
std::string SerializaMensagem(const Mensagem& m) {
  std::string corpo;
  PoeComprimento(&corpo, static_cast<uint32_t>(m.size()));
  for (const auto& [nome, valor] : m) {
    PoeComprimento(&corpo, static_cast<uint32_t>(nome.size()));
    corpo += nome;
    PoeComprimento(&corpo, static_cast<uint32_t>(valor.size()));
    corpo += valor;
  }
  std::string saida;
  PoeComprimento(&saida, static_cast<uint32_t>(corpo.size()));
  return saida + corpo;
}

std::optional<Mensagem> LeCorpoMensagem(std::string_view corpo) {
  size_t pos = 0;
  auto numero = [&](uint32_t* n) {
    if (corpo.size() - pos < 4) return false;
    *n = LeComprimento(reinterpret_cast<const unsigned char*>(&corpo[pos]));
    pos += 4;
    return true;
  };
  auto texto = [&](std::string* s) {
    uint32_t n;
    // Compared with what is left, because pos + n could wrap where size_t has 32 bits.
    if (!numero(&n) || corpo.size() - pos < n) return false;
    s->assign(corpo, pos, n);
    pos += n;
    return true;
  };
  uint32_t campos;
  if (!numero(&campos)) return std::nullopt;
  Mensagem m;
  for (uint32_t i = 0; i < campos; ++i) {
    std::string nome, valor;
    if (!texto(&nome) || !texto(&valor)) return std::nullopt;
    m[nome] = std::move(valor);
  }
  if (pos != corpo.size()) return std::nullopt;
  return m;
}

std::optional<Mensagem> RecebeMensagem(CanalTrabalhador fd) {
  if (!Garante(fd, 4)) return std::nullopt;
  Recebidos& r = recebidos;
  const uint32_t n =
      LeComprimento(reinterpret_cast<const unsigned char*>(&r.bytes[r.inicio]));
  // The limit is tested before the wait, or a bad prefix could make the buffer grow towards 4 GiB.
  if (n > kMaiorMensagem || !Garante(fd, 4 + size_t{n})) return std::nullopt;
  const auto m =
      LeCorpoMensagem(std::string_view(r.bytes).substr(r.inicio + 4, n));
  // Skipped even when the body did not parse, so that the next call starts at the next prefix.
  r.inicio += 4 + size_t{n};
  return m;
}

bool EnviaMensagem(CanalTrabalhador fd, const Mensagem& m) {
  const std::string s = SerializaMensagem(m);
  return EscreveCanalBloqueando(fd, s.data(), s.size());
}

long long CampoInteiro(const Mensagem& m, const std::string& nome,
                       long long padrao) {
  auto it = m.find(nome);
  if (it == m.end() || it->second.empty()) return padrao;
  char* fim = nullptr;
  const char* inicio = it->second.c_str();
  const long long v = std::strtoll(inicio, &fim, 10);
  // The number must reach the end of the value: "12" gives 12, "12a" gives padrao.
  return fim == inicio + it->second.size() ? v : padrao;
}

const std::string& Campo(const Mensagem& m, const std::string& nome) {
  // Static, so that the reference outlives the call; a found value lives only as long as m.
  static const std::string vazio;
  auto it = m.find(nome);
  return it == m.end() ? vazio : it->second;
}

}  // namespace satrede
