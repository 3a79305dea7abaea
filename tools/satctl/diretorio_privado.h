// A private temporary directory (mode 0700) for the port links and the
// simulator's device tree, removed on destruction and also when satctl is
// interrupted (SIGINT, SIGTERM, SIGHUP, SIGQUIT). One at a time per process.
#pragma once

#include <memory>
#include <string>

namespace satctl {

class DiretorioPrivado {
 public:
  // Under TMPDIR, or /tmp. Null with the reason in *erro.
  static std::unique_ptr<DiretorioPrivado> Cria(std::string* erro);
  ~DiretorioPrivado();
  DiretorioPrivado(const DiretorioPrivado&) = delete;
  DiretorioPrivado& operator=(const DiretorioPrivado&) = delete;

  const std::string& Caminho() const { return caminho_; }
  // Paths inside: `relativo` joined to Caminho().
  std::string Dentro(const std::string& relativo) const;

  // Each makes one entry inside and registers it for removal. False with
  // the reason in *erro.
  bool CriaDiretorio(const std::string& relativo, std::string* erro);
  bool CriaArquivo(const std::string& relativo, const std::string& texto,
                   std::string* erro);
  bool CriaLink(const std::string& alvo, const std::string& relativo,
                std::string* erro);
  // An entry someone else makes inside (the simulator's link): removed with
  // the rest when it is still there.
  bool Registra(const std::string& relativo, std::string* erro);

 private:
  explicit DiretorioPrivado(std::string caminho);
  bool RegistraCaminho(const std::string& caminho, bool diretorio,
                       std::string* erro);

  std::string caminho_;
};

}  // namespace satctl
