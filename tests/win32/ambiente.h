// What the runner (tests/win32/run) set up around the test program, read from
// the environment it passes.
#pragma once

#include <cstdint>
#include <string>

// The value of an environment variable, or "" when it is not set.
std::string Ambiente(const char* nome);

// A number from the environment; `padrao` when it is not set.
std::int32_t AmbienteNumero(const char* nome, std::int32_t padrao);

// Simulated SAT answering on COM<PortaSat()>, with this serial number.
std::int32_t PortaSat();
std::string SerieSat();
// File where that device appends each request frame it receives, raw, before
// answering it, or "".
std::string QuadrosSat();
// Simulated SAT that reads requests and never answers.
std::int32_t PortaMuda();
// A COM port that no device backs.
std::int32_t PortaAusente();

// The device tree the runner wrote into the registry: "sat" (one SAT of the
// known revision, reachable through its PortName) or "revisao" (a SAT of
// another revision listed before that one).
std::string ArvoreDispositivos();
// The serial number and port of the SAT in the device tree.
std::string SerieSatArvore();
std::string PortaSatArvore();

// The whole content of a file, or "" when it cannot be read.
std::string LeArquivo(const std::string& caminho);
