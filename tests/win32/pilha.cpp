#include "pilha.h"

std::optional<std::uint32_t> BytesRetiradosDaPilha(
    void* funcao, const std::vector<std::uint32_t>& argumentos) {
  const std::uint32_t* primeiro = argumentos.data();
  std::uint32_t n = static_cast<std::uint32_t>(argumentos.size());
  std::uint32_t restantes;
  // esi keeps the stack pointer of before the pushes (it survives the call
  // under both conventions); the arguments go last to first, so the first
  // ends on top. What is still on the stack after the call is what the
  // callee did not take.
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "1:\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "decl %%ecx\n\t"
      "pushl (%%edx,%%ecx,4)\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "call *%%edi\n\t"
      "movl %%esi, %%eax\n\t"
      "subl %%esp, %%eax\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(restantes), "+c"(n), "+d"(primeiro)
      : "D"(funcao)
      : "esi", "memory", "cc");
  return static_cast<std::uint32_t>(argumentos.size() * 4) - restantes;
}
