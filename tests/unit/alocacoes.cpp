#include "alocacoes.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> medindo{false};
std::atomic<std::size_t> maior{0};

// The plain and the nothrow forms, with their deletes, replaced as a pair
// each: a block always goes back the way it came.
void* Aloca(std::size_t n) noexcept {
  if (medindo.load(std::memory_order_relaxed)) {
    std::size_t visto = maior.load(std::memory_order_relaxed);
    while (n > visto && !maior.compare_exchange_weak(visto, n)) {
    }
  }
  return std::malloc(n == 0 ? 1 : n);
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = Aloca(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return Aloca(n);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

std::size_t MaiorAlocacaoDurante(const std::function<void()>& f) {
  maior = 0;
  medindo = true;
  f();
  medindo = false;
  return maior;
}
