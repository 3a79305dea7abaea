// The diagnostic log: one timestamped entry per call, appended to the file
// that "satqelmo.ini" or the host names.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

inline constexpr std::size_t kTamanhoNomeArquivoLog = 100;

// Empty while the log is off.
extern char NomeArquivoLog[kTamanhoNomeArquivoLog];

// Appends one entry: a line feed, "DD/MM/YYYY HH:MM:SS:mmm " and the text.
void GravaLog(const char* texto);
// The same with a text given in pieces, written one after the other.
void GravaLog(std::initializer_list<std::string_view> partes);

// Reads "satqelmo.ini" in the current directory while no log file is named.
void CarregaConfigLog();

// Replaces the log file name. A name of more than 99 characters is refused
// (false) and the log keeps its state.
bool DefineNomeArquivoLog(const char* nome);
