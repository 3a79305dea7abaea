// Any content of "satqelmo.ini" leaves a log file name that fits its 100
// bytes, terminated.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "state/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados,
                                      std::size_t n) {
  // One private directory per process: the file is read from the current
  // directory (so the corpus must be given by absolute paths).
  static bool pronto = [] {
    char modelo[] = "/tmp/satqelmo-fuzz-XXXXXX";
    return mkdtemp(modelo) != nullptr && chdir(modelo) == 0;
  }();
  if (!pronto) return 0;
  std::FILE* f = std::fopen("satqelmo.ini", "wb");
  if (f == nullptr) return 0;
  std::fwrite(dados, 1, n, f);
  std::fclose(f);
  std::memset(NomeArquivoLog, 0, kTamanhoNomeArquivoLog);
  CarregaConfigLog();
  if (std::memchr(NomeArquivoLog, '\0', kTamanhoNomeArquivoLog) == nullptr)
    __builtin_trap();
  for (const char* p = NomeArquivoLog; *p != '\0'; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 ||
        static_cast<unsigned char>(*p) > 0x7f)
      __builtin_trap();
  return 0;
}
