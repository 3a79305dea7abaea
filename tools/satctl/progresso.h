// The live line on standard error while a command waits for the device:
// the elapsed time against the command's time limit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace satctl {

// "aguardando ConsultarSAT [####                ] 0,4 s de 2 s"; without a
// limit (0) only the elapsed time.
std::string TextoProgresso(std::string_view exportacao,
                           std::chrono::milliseconds decorrido,
                           int limiteSegundos);

// True when standard error is a terminal: only then is the line shown.
bool ProgressoNoTerminal();

// Drawn on `fd` at once, then rewritten every 100 ms by a thread of its own
// while it lives; the destructor stops the thread and erases the line.
// Inactive, it does nothing.
class LinhaProgresso {
 public:
  LinhaProgresso(std::string exportacao, int limiteSegundos, int fd,
                 bool ativa);
  ~LinhaProgresso();
  LinhaProgresso(const LinhaProgresso&) = delete;
  LinhaProgresso& operator=(const LinhaProgresso&) = delete;

 private:
  void Desenha();
  void Executa();

  const std::string exportacao_;
  const int limiteSegundos_;
  const int fd_;
  const std::chrono::steady_clock::time_point inicio_;
  std::mutex trava_;
  std::condition_variable acorda_;
  bool parar_ = false;
  std::thread linha_;
};

}  // namespace satctl
