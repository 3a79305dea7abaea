// Splits a reply text into its fields the way the status message needs.
#pragma once

#include <cstddef>
#include <span>

// Where one scanned field goes: a zero-filled text of `capacidade` bytes.
struct CampoVarrido {
  char* destino;
  std::size_t capacidade;
};

// Skips the first field, then reads one field into each destination in turn,
// each field being one or more characters up to the next '|' and each being
// closed by a '|' before the next is read. Stops at an empty field, at the
// end of the text, or at a field that does not fit its destination (not
// stored). Returns the count of fields stored.
int VarreCampos(const char* texto, std::span<const CampoVarrido> campos);

// Writes StatusErro's message as "Codigo: <codigo>.\n<mensagem>", cut at 799
// characters; the code stays.
void ComponhaMensagemStatus(const char* codigo, const char* mensagem);
