# Writes SAIDA, a C++ file whose ChavePrivadaPkcs1Der() gives the bytes of
# the DER file ENTRADA: the throwaway key of the CNG test.
file(READ ${ENTRADA} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${SAIDA} "// Made by material_teste.cmake from a throwaway key.
#include \"sim/cripto/material.h\"

namespace satsim::cripto {

namespace {
constexpr uint8_t kChave[] = {${bytes}};
}  // namespace

std::span<const uint8_t> ChavePrivadaPkcs1Der() { return kChave; }

}  // namespace satsim::cripto
")
