// The one rule by which every document-returning command decodes its
// document: the Base64 field alone, never the fields that follow it.
#pragma once

#include <cstddef>

// Decodes into BufferDecodificado the text from `campo` up to its first '|'
// (all of it when it holds none). A host's XML parser rejects a document with
// bytes after its root element, and the lenient decoder would otherwise turn
// the letters and digits of the later fields into such bytes.
void DecodificaCampoDocumento(const char* campo);

// The text right after the k-th '|' of `texto`, or null when it has fewer.
const char* AposSeparador(const char* texto, std::size_t k);
