// The request frames that the COM3 device recorded, raw, as they came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct QuadroGravado {
  std::string bruto;  // the whole frame, checksum included
  std::uint8_t sequencia = 0;
  std::string carga;  // the L payload bytes
};

// The recording's size now: a test keeps it, then takes the frames after it.
std::size_t TamanhoGravacao();

// The frames recorded after the first `inicio` bytes, each read by its own
// header (01, sequence, two bytes, L little-endian, L bytes, checksum). A
// cut-off last frame is left out.
std::vector<QuadroGravado> QuadrosGravadosDesde(std::size_t inicio);
