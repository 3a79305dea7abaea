// ConfigurarInterfaceDeRede, AtualizarSoftwareSAT and ExtrairLogs: served by
// a device that is not activated yet too, which has no code to check.
#include <charconv>

#include "sim/comandos/comandos.h"
#include "sim/documentos/xml_simples.h"
#include "sim/estado/eventos.h"
#include "sim/linha/base64.h"

namespace satsim {

namespace {

// Four numbers from 0 to 255 separated by dots.
bool EnderecoIp(std::string_view t) {
  for (int parte = 0; parte < 4; ++parte) {
    if (parte > 0) {
      if (t.empty() || t.front() != '.') return false;
      t.remove_prefix(1);
    }
    unsigned v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    const size_t lidos = static_cast<size_t>(r.ptr - t.data());
    // from_chars takes no sign or leading space for an unsigned, and the limit of three digits
    // refuses 0001, whose value alone would pass.
    if (r.ec != std::errc() || lidos == 0 || lidos > 3 || v > 255) return false;
    t.remove_prefix(lidos);
  }
  return t.empty();
}

// The settings of a <config> document; none when they are not complete and
// in their forms.
std::optional<RedeSat> LeRede(std::string_view xml) {
  const auto config = AchaElemento(xml, "config");
  if (!config) return std::nullopt;
  // Searches only between config's opening and closing tags, so an element of the same name
  // elsewhere in the document is not picked up.
  auto texto = [&](std::string_view nome) {
    return TextoElemento(xml, nome, config->fimAbertura,
                         config->inicioFechamento);
  };
  RedeSat r;
  r.tipoInter = texto("tipoInter").value_or("ETHE");
  if (r.tipoInter != "ETHE" && r.tipoInter != "WIFI") return std::nullopt;
  const auto tipoLan = texto("tipoLan");
  if (!tipoLan || (*tipoLan != "DHCP" && *tipoLan != "IPFIX"))
    return std::nullopt;
  r.tipoLan = *tipoLan;
  // DHCP needs no addresses, and those in the document are not read; IPFIX needs all five below.
  if (r.tipoLan == "DHCP") return r;
  for (auto [nome, destino] :
       {std::pair{"lanIP", &r.ip}, std::pair{"lanMask", &r.mascara},
        std::pair{"lanGW", &r.gateway}, std::pair{"lanDNS1", &r.dns1},
        std::pair{"lanDNS2", &r.dns2}}) {
    const auto valor = texto(nome);
    if (!valor || !EnderecoIp(*valor)) return std::nullopt;
    *destino = *valor;
  }
  return r;
}

}  // namespace

// "<code>|<config document>".
Resposta ConfiguraInterfaceDeRede(const Pedido& p, ContextoComando& c) {
  const auto f = DivideParametros(p.parametros, 2);
  if (const auto recusa = RecusaCodigo(c, "12", f[0]))
    return RespostaPadrao(p.sessao, *recusa);
  // LeRede returns a whole RedeSat or nothing, so a refused document leaves the previous settings
  // untouched.
  const auto rede = f.size() < 2 ? std::nullopt : LeRede(f[1]);
  if (!rede) return RespostaPadrao(p.sessao, kRedeForaDoPadrao);
  c.memoria.rede = *rede;
  return RespostaPadrao(p.sessao, kRedeConfigurada);
}

// Checks the code and reports success; no state changes. The whole parameter text is the code, so
// even a trailing '|' would make it differ.
Resposta AtualizaSoftwareSat(const Pedido& p, ContextoComando& c) {
  const std::string codigo(p.parametros.begin(), p.parametros.end());
  if (const auto recusa = RecusaCodigo(c, "14", codigo))
    return RespostaPadrao(p.sessao, *recusa);
  return RespostaPadrao(p.sessao, kSoftwareAtualizado);
}

Resposta ExtraiLogs(const Pedido& p, ContextoComando& c) {
  const std::string codigo(p.parametros.begin(), p.parametros.end());
  if (const auto recusa = RecusaCodigo(c, "15", codigo))
    return RespostaPadrao(p.sessao, *recusa);
  // Base64 has no '|' in its alphabet, so log text cannot be mistaken for further fields of the
  // reply.
  return RespostaPadrao(p.sessao, kTransferenciaCompleta,
                        {CodificaBase64(TextoEventos(c.memoria))});
}

}  // namespace satsim
