#include "sat_teste.h"

#include <gtest/gtest.h>

#include <ctime>

namespace satsim_teste {

std::string Carimbo(satsim::Instante t) {
  // The C library's own reading of the zone, against the device's.
  const std::time_t s = t;
  std::tm tm{};
  localtime_r(&s, &tm);
  char texto[16];
  std::strftime(texto, sizeof texto, "%Y%m%d%H%M%S", &tm);
  return texto;
}

SatDeTeste::SatDeTeste(satsim::ConfiguracaoDispositivo c)
    : agora_(std::make_shared<satsim::Instante>(kInstante)),
      config_(std::move(c)) {
  auto agora = agora_;
  config_.relogio = [agora] { return *agora; };
  if (config_.semente == 0) config_.semente = 5;
  Reinicia();
}

void SatDeTeste::Reinicia() {
  d_ = std::make_unique<satsim::Dispositivo>(config_);
  std::string erro;
  EXPECT_TRUE(d_->AbreEstado(&erro)) << erro;
}

std::string SatDeTeste::Envia(const Bytes& pedido) {
  const std::string texto(pedido.begin(), pedido.end());
  const auto f = satsim_teste::Campos(texto);
  // TextoDoHost takes the command name with the reply; a request without a second field passes an
  // empty one.
  return TextoDoHost(f.size() > 1 ? f[1] : "", d_->Responde(pedido));
}

std::vector<std::string> SatDeTeste::Vende(std::string_view sessao,
                                           std::string_view codigo) {
  return satsim_teste::Campos(
      Envia(PedidoVenda(sessao, codigo, VendaExemplo(assinatura_))));
}

std::string SatDeTeste::Associa(std::string_view codigo) {
  const auto f = satsim_teste::Campos(
      Envia("000777|AssociarAssinatura|" + std::string(codigo) +
            "|1671611400017208723218000186|" + kAssinaturaTeste));
  if (f.size() > 1 && f[1] == "13000") assinatura_ = kAssinaturaTeste;
  return f.size() > 1 ? f[1] : "";
}

}  // namespace satsim_teste
