// The one rule by which every document-returning command decodes its
// document: the Base64 field alone, never the fields that follow it.
#pragma once

#include <cstddef>
#include <string_view>

// Replaces the document in BufferDecodificado (cleared as
// LimpaBufferDecodificado does) with the decoded text from the start of
// `area` up to its first '|' or zero byte; an empty area only clears. A
// host's XML parser rejects a document with bytes after its root element,
// and the lenient decoder would otherwise turn the letters and digits of
// the later fields into such bytes.
void DecodificaCampoDocumento(std::string_view area);

// The field of the reply buffer that starts at `campo` (null: none), as the
// area up to the buffer's end.
std::string_view CampoDaResposta(const char* campo);

// The text right after the k-th '|' of `texto`, or null when it has fewer.
const char* AposSeparador(const char* texto, std::size_t k);
