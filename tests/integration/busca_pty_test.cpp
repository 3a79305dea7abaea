// The real library against a hostile device scripted on a pty: whatever it
// sends in front of the reply (partial headers, frames that declare no
// payload, a flood, a first field split anywhere), the reply is found, or
// never mistaken.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ambiente.h"

namespace {

using namespace std::string_literals;

const std::string kOperacao = "|08000|SAT em Operacao|0000|";

std::string U32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> 8 * i);
  return s;
}

std::string Quadro(const std::string& payload) {
  std::string q = "\x01"s + std::string(8, '\0') +
                  U32(static_cast<std::uint32_t>(payload.size())) + payload;
  std::uint8_t soma = 0;
  for (std::size_t i = 1; i < q.size(); ++i) soma += q[i];
  return q + static_cast<char>(soma);
}

// What the device writes for a request of `sessao`: pieces, each written
// after the last one has gone and a short pause.
using Roteiro = std::function<std::vector<std::string>(const std::string&)>;

// A device on a pty linked at `link`: it reads request frames and answers
// each by `roteiro`, with the session text of the request.
class Respondedor {
 public:
  Respondedor(const std::string& link, Roteiro roteiro)
      : link_(link), roteiro_(std::move(roteiro)) {
    mestre_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    char nome[128] = {};
    if (mestre_ < 0 || grantpt(mestre_) != 0 || unlockpt(mestre_) != 0 ||
        ptsname_r(mestre_, nome, sizeof nome) != 0 ||
        symlink(nome, link_.c_str()) != 0) {
      ADD_FAILURE() << "no pty";
      return;
    }
    fio_ = std::thread([this] { Executa(); });
  }
  ~Respondedor() {
    parar_ = true;
    if (fio_.joinable()) fio_.join();
    unlink(link_.c_str());
    if (mestre_ >= 0) close(mestre_);
  }
  Respondedor(const Respondedor&) = delete;
  Respondedor& operator=(const Respondedor&) = delete;

 private:
  bool Espera(short eventos) {
    pollfd p{mestre_, eventos, 0};
    return poll(&p, 1, 20) > 0 && (p.revents & eventos);
  }
  void Escreve(const std::string& bytes) {
    std::size_t feitos = 0;
    while (feitos < bytes.size() && !parar_) {
      const ssize_t k =
          write(mestre_, bytes.data() + feitos, bytes.size() - feitos);
      if (k > 0)
        feitos += static_cast<std::size_t>(k);
      else
        Espera(POLLOUT);
    }
  }
  void Executa() {
    std::string entrada;
    while (!parar_) {
      char buf[4096];
      const ssize_t k = read(mestre_, buf, sizeof buf);
      if (k <= 0) {
        Espera(POLLIN);
        continue;
      }
      entrada.append(buf, static_cast<std::size_t>(k));
      // 01 seq 00 00 L(4) payload checksum
      while (entrada.size() >= 8) {
        const std::uint32_t l =
            static_cast<std::uint8_t>(entrada[4]) |
            static_cast<std::uint8_t>(entrada[5]) << 8 |
            static_cast<std::uint8_t>(entrada[6]) << 16 |
            static_cast<std::uint32_t>(static_cast<std::uint8_t>(entrada[7]))
                << 24;
        if (entrada.size() < 9 + std::size_t{l}) break;
        const std::string sessao = entrada.substr(8, entrada.find('|', 8) - 8);
        entrada.erase(0, 9 + std::size_t{l});
        for (const std::string& pedaco : roteiro_(sessao)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          Escreve(pedaco);
        }
      }
    }
  }

  std::string link_;
  Roteiro roteiro_;
  int mestre_ = -1;
  std::atomic<bool> parar_{false};
  std::thread fio_;
};

class BuscaPty : public Ambiente {
 protected:
  // Answers on COM9 by `roteiro` while `corpo` runs.
  void ComRoteiro(const Roteiro& roteiro, const std::function<void()>& corpo) {
    Respondedor r(dev_ + "/COM9", roteiro);
    lib_.CloseSerial();
    lib_.AbreSerialSAT(9, 0, 0, 0, 0);
    corpo();
    lib_.CloseSerial();
  }
};

TEST_F(BuscaPty, CabecalhosParciaisSemConta) {
  // 65 and 2000 partial headers claiming 1,000,000 bytes each, of the
  // request's own session, in front of the reply.
  for (int n : {65, 2000}) {
    SCOPED_TRACE(n);
    ComRoteiro(
        [n](const std::string& sessao) -> std::vector<std::string> {
          std::string parciais;
          for (int i = 0; i < n; ++i)
            parciais +=
                "\x01"s + std::string(8, 'h') + U32(1000000) + sessao + "|";
          return {parciais + Quadro(sessao + "|06000|0000|ok|||x")};
        },
        [&] {
          EXPECT_EQ(std::string(lib_.ConsultarSAT(123)),
                    "000123|06000|0000|ok|||x");
          EXPECT_EQ(lib_.Codigo(), 0);
          const auto inicio = std::chrono::steady_clock::now();
          lib_.ConsultarUltimaSessaoFiscal(124, "12345678");
          EXPECT_EQ(lib_.Codigo(), 0);
          EXPECT_LT(std::chrono::steady_clock::now() - inicio,
                    std::chrono::seconds(10));
        });
  }
}

TEST_F(BuscaPty, QuadroSemPayloadNaoEncerraATroca) {
  for (const std::string& antes :
       {"\x15"s + std::string(5, '\0'), "\x06"s + std::string(13, '\0')}) {
    for (bool separado : {false, true}) {
      SCOPED_TRACE(std::to_string(antes.size()) + (separado ? " em dois" : ""));
      ComRoteiro(
          [&](const std::string& sessao) -> std::vector<std::string> {
            const std::string q = Quadro(sessao + kOperacao);
            if (separado) return {antes, q};
            return {antes + q};
          },
          [&] {
            EXPECT_EQ(std::string(lib_.ConsultarSAT(7)), "000007" + kOperacao);
            EXPECT_EQ(lib_.Codigo(), 0);
          });
    }
  }
}

TEST_F(BuscaPty, EnxurradaDeSOHAntesDaResposta) {
  ComRoteiro(
      [](const std::string& sessao) -> std::vector<std::string> {
        return {std::string(1 << 20, '\x01') + Quadro(sessao + kOperacao)};
      },
      [&] {
        EXPECT_EQ(std::string(lib_.ConsultarSAT(9)), "000009" + kOperacao);
        EXPECT_EQ(lib_.Codigo(), 0);
      });
}

TEST_F(BuscaPty, PrimeiroCampoLongoNuncaPareiaComoQuerQueChegue) {
  // Behind leftovers, "00000000000804" arrives whole, or cut after 3 or 12
  // of its characters: never the reply of 804.
  for (std::size_t corte : {0u, 3u, 12u}) {
    SCOPED_TRACE(corte);
    ComRoteiro(
        [corte](const std::string&) -> std::vector<std::string> {
          const std::string q =
              "\x01\x02xyz"s + Quadro("00000000000804" + kOperacao);
          const std::size_t em = 5 + 13 + corte;
          if (corte == 0) return {q};
          return {q.substr(0, em), q.substr(em)};
        },
        [&] {
          lib_.ConsultarSAT(804);
          EXPECT_EQ(lib_.Codigo(), 32768);
        });
  }
}

}  // namespace
