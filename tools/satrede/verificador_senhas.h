// Basic passwords checked off the event loop: a small pool of threads runs
// their PBKDF2 and hands the outcome back to the loop, which meanwhile
// serves everyone else. A password that verified is remembered for the
// process's life, keyed by an HMAC of what was presented under a key drawn
// at start (never a plain hash, which a stolen memory image would give up
// far faster than the stored PBKDF2), so that it costs one check only.
#pragma once

#include <boost/asio/io_context.hpp>
#include <functional>

#include "configuracao.h"
#include "credenciais.h"

namespace satrede {

inline constexpr int kVerificadores = 2;  // threads of the pool

void IniciaVerificador(boost::asio::io_context& io, const Configuracao& c);
// Stops the pool: a check under way ends, the ones waiting are dropped.
void EncerraVerificador();

// On the loop: `feito` runs on the loop with what the Basic credential `a`
// proved, at once when it verified before.
void VerificaSenha(Apresentada a, std::function<void(const Credencial&)> feito);

}  // namespace satrede
