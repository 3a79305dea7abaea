// Splits a reply text into its fields the way the status message needs.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// One field the scan reads: at most `capacidade` - 1 characters (the size of
// the text that would hold it). `valor` points into the scanned text, so
// the scan needs no storage of its own; it stays empty when the field was
// not read.
struct CampoVarrido {
  std::size_t capacidade;
  std::string_view valor{};
};

// Skips the first field, then reads one field into each entry in turn, each
// field being one or more characters up to the next '|' and each being
// closed by a '|' before the next is read. Stops at an empty field, at the
// end of the text, or at a field that does not fit its capacity (not read).
// Returns the count of fields read.
int VarreCampos(const char* texto, std::span<CampoVarrido> campos);

// Writes StatusErro's message as "Codigo: <codigo>.\n<mensagem>", cut at 799
// characters; the code stays.
void ComponhaMensagemStatus(std::string_view codigo, std::string_view mensagem);
