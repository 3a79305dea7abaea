// Messages between the front end and a device's worker process: each a set
// of named byte strings (no encoding assumed, so XML in any code page passes
// whole), framed by their length on a stream socket.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace satrede {

using Mensagem = std::map<std::string, std::string>;

// The largest message: a sale of the largest body and its reply, with room.
inline constexpr uint32_t kMaiorMensagem = 64u << 20;

std::string SerializaMensagem(const Mensagem& m);  // with its length prefix
// Reads the body that follows a length prefix. None when malformed.
std::optional<Mensagem> LeCorpoMensagem(std::string_view corpo);
uint32_t LeComprimento(const unsigned char prefixo[4]);

// Blocking, for the worker on its channel (CanalTrabalhador): the whole
// message or none (end of file, error).
std::optional<Mensagem> RecebeMensagem(std::intptr_t canal);
bool EnviaMensagem(std::intptr_t canal, const Mensagem& m);

// A field as an integer, or `padrao` when missing or not a number.
long long CampoInteiro(const Mensagem& m, const std::string& nome,
                       long long padrao);
const std::string& Campo(const Mensagem& m, const std::string& nome);

}  // namespace satrede
