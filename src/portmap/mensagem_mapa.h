// The log lines of the port-mapping exports, formatted in a 128-byte message
// area and written to the diagnostic log and the trace.
#pragma once

#include <array>
#include <cstddef>

inline constexpr std::size_t kTamanhoMensagemMapa = 128;

// Zero-filled by each export at its start.
using AreaMensagemMapa = std::array<char, kTamanhoMensagemMapa>;

// Formats into the area (cut at 127 characters), then logs and traces it.
[[gnu::format(printf, 2, 3)]] void RegistraMensagemMapa(AreaMensagemMapa& area,
                                                        const char* formato,
                                                        ...);

// Logs and traces `formato` filled with `texto` ("%.*s") and the process id
// ("%ld"), in that order. A text too long for the line is cut in the line
// only, so that the process id and the line end always fit.
void RegistraMensagemComTexto(AreaMensagemMapa& area, const char* formato,
                              const char* texto);
