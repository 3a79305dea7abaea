/*
 * Converts the device's memory to the text of the state file and back. Saving runs from
 * GravaArquivoEstado through SerializaMemoria, which builds the lines with Escritor, to the atomic
 * file write. Loading runs from LeArquivoEstado to LeMemoria, which looks each line's name up in a
 * table of readers and lets that reader take its values from a Leitor. ItemInvalido then checks
 * the result before the caller's memory is replaced. The names and the order of values are written
 * out twice, in SerializaMemoria and in that table, so a change to one needs the same change in
 * the other.
 */
#include "sim/estado/arquivo_estado.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "sim/documentos/calendario.h"
#include "sim/estado/arquivo_sistema.h"
#include "sim/linha/base64.h"

namespace satsim {

namespace {

// Compared whole when a file is read, so changing this text makes existing state files unreadable.
constexpr char kCabecalho[] = "satsim-estado 1";
constexpr char kFim[] = "fim";

// Builds the text by appending: a name goes in bare, each value brings its own leading space, and
// Fecha ends the line. Calls must therefore run name, values, Fecha.
class Escritor {
 public:
  Escritor& Nome(std::string_view nome) {
    texto_.append(nome);
    return *this;
  }
  Escritor& Texto(std::string_view valor) {
    texto_.append(" ").append(CodificaBase64(valor));
    return *this;
  }
  Escritor& Numero(long long valor) {
    texto_.append(" ").append(std::to_string(valor));
    return *this;
  }
  void Fecha() { texto_.push_back('\n'); }
  // Gives a mutable reference so that SerializaMemoria can move the text out instead of copying
  // it.
  std::string& Resultado() { return texto_; }

 private:
  std::string texto_;
};

// Used in both directions: LeMemoria finds a state by comparing names from here, so writer and
// reader cannot drift apart.
std::string_view NomeAtivacao(Ativacao a) {
  switch (a) {
    case Ativacao::naoAtivado:
      return "nao-ativado";
    case Ativacao::aguardaCertificado:
      return "aguarda-certificado";
    case Ativacao::ativado:
      break;
  }
  return "ativado";
}

// Splits at each single space and keeps empty parts, so a blank value still holds its place:
// "codigo " gives "codigo" and "". There is at least one part even for an empty line, which is
// what lets LeMemoria call front(). The parts are views into the caller's text and must not
// outlive it.
std::vector<std::string_view> Divide(std::string_view linha) {
  std::vector<std::string_view> partes;
  for (;;) {
    const size_t p = linha.find(' ');
    partes.push_back(linha.substr(0, p));
    if (p == std::string_view::npos) return partes;
    linha.remove_prefix(p + 1);
  }
}

// Reads the values of one line into their places.
class Leitor {
 public:
  explicit Leitor(std::vector<std::string_view> valores)
      : valores_(std::move(valores)) {}

  bool Texto(std::string* destino) {
    return i_ < valores_.size() && DecodificaBase64(valores_[i_++], destino);
  }
  // The number must fill the whole value: "12x", an empty value and one too large for T are
  // refused. from_chars takes no leading '+' and, for an unsigned T, no '-' either.
  template <typename T>
  bool Numero(T* destino) {
    if (i_ >= valores_.size()) return false;
    const std::string_view v = valores_[i_++];
    const auto r = std::from_chars(v.data(), v.data() + v.size(), *destino);
    return r.ec == std::errc() && r.ptr == v.data() + v.size();
  }
  // Takes a value as it stands, without Base64, for the activation state's plain name.
  bool Palavra(std::string_view* destino) {
    if (i_ >= valores_.size()) return false;
    *destino = valores_[i_++];
    return true;
  }
  // True once each value has been taken; LeMemoria uses it to refuse a line with more values than
  // its reader wants.
  bool Fim() const { return i_ == valores_.size(); }

 private:
  std::vector<std::string_view> valores_;
  size_t i_ = 0;
};

// Returns false so that a caller can set the reason and fail in one statement; a null erro drops
// the reason.
bool Falha(std::string* erro, const std::string& texto) {
  if (erro) *erro = texto;
  return false;
}

bool Digitos(const std::string& t, size_t n) {
  return t.size() == n && std::all_of(t.begin(), t.end(), [](char c) {
           return c >= '0' && c <= '9';
         });
}

// What the commands take from the memory without checking it again: the
// keys (44 digits), the time stamps (14), the numbers in their ranges, a
// total in its form. The first item that is not, or none.
std::optional<std::string> ItemInvalido(const MemoriaSat& m) {
  // Empty stands for "none yet" here, as before the first CF-e; any other length than 44 is
  // refused.
  const auto chaveOuNada = [](const std::string& c) {
    return c.empty() || Digitos(c, 44);
  };
  const auto dataOuNada = [](const std::string& d) {
    return d.empty() || Digitos(d, 14);
  };
  // Both sequence numbers run from 1 to 999999, so 0 and 1000000 are refused.
  const auto numero = [](uint32_t n) { return n >= 1 && n <= 999999; };
  if (m.codigoUf < 11 || m.codigoUf > 53) return "uf";
  if (!numero(m.proximoCFe) || !numero(m.proximoTeste)) return "numeros";
  if (!chaveOuNada(m.primeiraChave) || !chaveOuNada(m.ultimaChave) ||
      !dataOuNada(m.dataHoraUltimoCFe))
    return "chaves";
  if (!dataOuNada(m.ultimaSefaz)) return "ultima-sefaz";
  // An empty text passes, since it means that the setting is not in use.
  if (!CampoDeStatus(m.estadoRede)) return "estado-rede";
  if (!CampoDeStatus(m.memoriaUsada)) return "memoria-usada";
  if (m.desvioRelogioS < -kMaiorDesvioRelogioS ||
      m.desvioRelogioS > kMaiorDesvioRelogioS)
    return "desvio-relogio";
  for (const std::string* d : {&m.certificadoEmissao, &m.certificadoVencimento})
    if (!d->empty() && !Digitos(*d, 8)) return "certificado";
  if (const auto& v = m.ultimaVenda) {
    // The total needs digits, a point and exactly two decimals. For "10.50" the point is at 2,
    // leaving "10" and "50". ".50", "10.5" and "1.234.50" fail, the last because "234.50" follows
    // its first point.
    const size_t ponto = v->total.find('.');
    // Its instant is subtracted from the clock's: from 1970 to 9999 only.
    constexpr Instante kUltimoInstante =
        InstanteDaData({9999, 12, 31, 23, 59, 59});
    if (v->instante < 0 || v->instante > kUltimoInstante ||
        !Digitos(v->chave, 44) || !Digitos(v->timeStamp, 14) ||
        ponto == std::string::npos || ponto == 0 ||
        !Digitos(v->total.substr(0, ponto), ponto) ||
        !Digitos(v->total.substr(ponto + 1), 2) ||
        (!v->cpfCnpj.empty() && !Digitos(v->cpfCnpj, 11) &&
         !Digitos(v->cpfCnpj, 14)))
      return "venda";
  }
  // Once a cancellation is recorded its keys and time stamp are mandatory, unlike the keys above,
  // which may be empty.
  if (const auto& c = m.ultimoCancelamento)
    if (!Digitos(c->chave, 44) || !Digitos(c->chaveCancelada, 44) ||
        !Digitos(c->timeStamp, 14))
      return "cancelamento";
  return std::nullopt;
}

}  // namespace

// Lines for optional items are left out when unset, and LeMemoria then keeps the defaults of
// MemoriaSat for them.
std::string SerializaMemoria(std::string_view numeroSerie,
                             const MemoriaSat& m) {
  Escritor e;
  e.Nome(kCabecalho).Fecha();
  e.Nome("serie").Texto(numeroSerie).Fecha();
  // The space is part of the name here because Nome, unlike Texto and Numero, adds none.
  e.Nome("ativacao ").Nome(NomeAtivacao(m.ativacao)).Fecha();
  e.Nome("bloqueado").Numero(m.bloqueado ? 1 : 0).Fecha();
  e.Nome("codigo").Texto(m.codigoAtivacao).Fecha();
  e.Nome("uf").Numero(m.codigoUf).Fecha();
  e.Nome("cnpj").Texto(m.contribuinte.cnpj).Fecha();
  const Contribuinte& ct = m.contribuinte;
  e.Nome("contribuinte")
      .Texto(ct.ie)
      .Texto(ct.nome)
      .Texto(ct.fantasia)
      .Texto(ct.logradouro)
      .Texto(ct.numero)
      .Texto(ct.bairro)
      .Texto(ct.municipio)
      .Texto(ct.cep)
      .Texto(ct.regimeTributario)
      .Fecha();
  e.Nome("assinatura").Texto(m.cnpjsAssinatura).Texto(m.assinaturaAc).Fecha();
  e.Nome("certificado")
      .Texto(m.certificadoEmissao)
      .Texto(m.certificadoVencimento)
      .Fecha();
  if (!m.certificadoIcpBrasil.empty())
    e.Nome("certificado-icp").Texto(m.certificadoIcpBrasil).Fecha();
  const RedeSat& r = m.rede;
  e.Nome("rede")
      .Texto(r.tipoInter)
      .Texto(r.tipoLan)
      .Texto(r.ip)
      .Texto(r.mascara)
      .Texto(r.gateway)
      .Texto(r.dns1)
      .Texto(r.dns2)
      .Fecha();
  e.Nome("numeros").Numero(m.proximoCFe).Numero(m.proximoTeste).Fecha();
  e.Nome("chaves")
      .Texto(m.primeiraChave)
      .Texto(m.ultimaChave)
      .Texto(m.dataHoraUltimoCFe)
      .Fecha();
  // Numbers first, then texts; the "venda" reader takes them in this same order.
  if (const auto& v = m.ultimaVenda)
    e.Nome("venda")
        .Numero(v->numeroCFe)
        .Numero(static_cast<long long>(v->instante))
        .Numero(v->cancelada ? 1 : 0)
        .Texto(v->chave)
        .Texto(v->total)
        .Texto(v->cpfCnpj)
        .Texto(v->timeStamp)
        .Texto(v->xml)
        .Fecha();
  if (const auto& c = m.ultimoCancelamento)
    e.Nome("cancelamento")
        .Texto(c->chave)
        .Texto(c->chaveCancelada)
        .Texto(c->timeStamp)
        .Texto(c->xml)
        .Fecha();
  // Written oldest first, so that appending them on reading restores the order of the deque.
  for (const SessaoGuardada& s : m.sessoes)
    e.Nome("sessao").Texto(s.sessao).Texto(s.resposta).Fecha();
  // Tests presence, not content: a session that is present but empty is still written, and reads
  // back as present.
  if (m.ultimaSessaoFiscal)
    e.Nome("sessao-fiscal").Texto(*m.ultimaSessaoFiscal).Fecha();
  for (const std::string& linha : m.eventos)
    e.Nome("evento").Texto(linha).Fecha();
  // The settings, only when set: a file without them is the device as it
  // always was.
  if (!m.ultimaSefaz.empty())
    e.Nome("ultima-sefaz").Texto(m.ultimaSefaz).Fecha();
  if (!m.estadoRede.empty()) e.Nome("estado-rede").Texto(m.estadoRede).Fecha();
  if (!m.memoriaUsada.empty())
    e.Nome("memoria-usada").Texto(m.memoriaUsada).Fecha();
  if (m.desvioRelogioS != 0)
    e.Nome("desvio-relogio").Numero(m.desvioRelogioS).Fecha();
  e.Nome(kFim).Fecha();
  return std::move(e.Resultado());
}

// Fills a local memory and moves it to *destino as the last step, so a failure at any point leaves
// the caller's memory as it was.
bool LeMemoria(std::string_view texto, std::string_view numeroSerie,
               MemoriaSat* destino, std::string* erro) {
  std::vector<std::string_view> linhas;
  while (!texto.empty()) {
    const size_t p = texto.find('\n');
    // The last line must end in a line feed too, so a text that stops right after "fim" counts as
    // cut.
    if (p == std::string_view::npos)
      return Falha(erro, "arquivo de estado cortado");
    linhas.push_back(texto.substr(0, p));
    texto.remove_prefix(p + 1);
  }
  // The size test comes first: it keeps front() and back() off an empty list, as from an empty
  // file, and makes the header and "fim" two separate lines.
  if (linhas.size() < 2 || linhas.front() != kCabecalho ||
      linhas.back() != kFim)
    return Falha(erro, "arquivo de estado incompleto ou de outro formato");

  MemoriaSat m;
  m.rede = RedeSat{};
  std::string serie;
  using Item = std::function<bool(Leitor&)>;
  // One reader per line name, each storing into m or serie by reference. A reader returns false on
  // a missing or malformed value. Those for "sessao" and "evento" append, so their lines may
  // repeat.
  const std::map<std::string_view, Item> itens = {
      {"serie", [&](Leitor& l) { return l.Texto(&serie); }},
      {"ativacao",
       [&](Leitor& l) {
         std::string_view nome;
         if (!l.Palavra(&nome)) return false;
         // A state added to Ativacao must be added to this list as well, or its name is refused on
         // reading.
         for (Ativacao a : {Ativacao::naoAtivado, Ativacao::aguardaCertificado,
                            Ativacao::ativado})
           if (NomeAtivacao(a) == nome) {
             m.ativacao = a;
             return true;
           }
         return false;
       }},
      {"bloqueado",
       [&](Leitor& l) {
         int b = 0;
         if (!l.Numero(&b) || (b != 0 && b != 1)) return false;
         m.bloqueado = b == 1;
         return true;
       }},
      {"codigo", [&](Leitor& l) { return l.Texto(&m.codigoAtivacao); }},
      {"uf", [&](Leitor& l) { return l.Numero(&m.codigoUf); }},
      {"cnpj", [&](Leitor& l) { return l.Texto(&m.contribuinte.cnpj); }},
      {"contribuinte",
       [&](Leitor& l) {
         Contribuinte& ct = m.contribuinte;
         // The && chain takes the values from left to right and stops at the first failure, so its
         // order must be the writer's.
         return l.Texto(&ct.ie) && l.Texto(&ct.nome) && l.Texto(&ct.fantasia) &&
                l.Texto(&ct.logradouro) && l.Texto(&ct.numero) &&
                l.Texto(&ct.bairro) && l.Texto(&ct.municipio) &&
                l.Texto(&ct.cep) && l.Texto(&ct.regimeTributario);
       }},
      {"assinatura",
       [&](Leitor& l) {
         return l.Texto(&m.cnpjsAssinatura) && l.Texto(&m.assinaturaAc);
       }},
      {"certificado",
       [&](Leitor& l) {
         return l.Texto(&m.certificadoEmissao) &&
                l.Texto(&m.certificadoVencimento);
       }},
      {"certificado-icp",
       [&](Leitor& l) { return l.Texto(&m.certificadoIcpBrasil); }},
      {"rede",
       [&](Leitor& l) {
         RedeSat& r = m.rede;
         return l.Texto(&r.tipoInter) && l.Texto(&r.tipoLan) &&
                l.Texto(&r.ip) && l.Texto(&r.mascara) && l.Texto(&r.gateway) &&
                l.Texto(&r.dns1) && l.Texto(&r.dns2);
       }},
      {"numeros",
       [&](Leitor& l) {
         return l.Numero(&m.proximoCFe) && l.Numero(&m.proximoTeste);
       }},
      {"chaves",
       [&](Leitor& l) {
         return l.Texto(&m.primeiraChave) && l.Texto(&m.ultimaChave) &&
                l.Texto(&m.dataHoraUltimoCFe);
       }},
      {"venda",
       [&](Leitor& l) {
         VendaAutorizada v;
         // Read as long long, the type the writer casts the instant to, and converted below.
         long long instante = 0;
         int cancelada = 0;
         if (!l.Numero(&v.numeroCFe) || !l.Numero(&instante) ||
             !l.Numero(&cancelada) || !l.Texto(&v.chave) ||
             !l.Texto(&v.total) || !l.Texto(&v.cpfCnpj) ||
             !l.Texto(&v.timeStamp) || !l.Texto(&v.xml))
           return false;
         v.instante = static_cast<Instante>(instante);
         v.cancelada = cancelada != 0;
         // Set after the last value has been read, so a broken line never leaves half a sale in m.
         m.ultimaVenda = std::move(v);
         return true;
       }},
      {"cancelamento",
       [&](Leitor& l) {
         CancelamentoAutorizado c;
         if (!l.Texto(&c.chave) || !l.Texto(&c.chaveCancelada) ||
             !l.Texto(&c.timeStamp) || !l.Texto(&c.xml))
           return false;
         m.ultimoCancelamento = std::move(c);
         return true;
       }},
      {"sessao",
       [&](Leitor& l) {
         SessaoGuardada s;
         if (!l.Texto(&s.sessao) || !l.Texto(&s.resposta)) return false;
         m.sessoes.push_back(std::move(s));
         return true;
       }},
      {"sessao-fiscal",
       [&](Leitor& l) {
         std::string s;
         if (!l.Texto(&s)) return false;
         m.ultimaSessaoFiscal = std::move(s);
         return true;
       }},
      {"evento",
       [&](Leitor& l) {
         std::string s;
         if (!l.Texto(&s)) return false;
         m.eventos.push_back(std::move(s));
         return true;
       }},
      {"ultima-sefaz", [&](Leitor& l) { return l.Texto(&m.ultimaSefaz); }},
      {"estado-rede", [&](Leitor& l) { return l.Texto(&m.estadoRede); }},
      {"memoria-usada", [&](Leitor& l) { return l.Texto(&m.memoriaUsada); }},
      {"desvio-relogio",
       [&](Leitor& l) { return l.Numero(&m.desvioRelogioS); }},
  };
  for (size_t i = 1; i + 1 < linhas.size(); ++i) {
    std::vector<std::string_view> partes = Divide(linhas[i]);
    // Looked up before the name is erased, since what remains in partes are the values for the
    // Leitor. An empty line has the empty name, which is not in the table, and is refused.
    const auto item = itens.find(partes.front());
    partes.erase(partes.begin());
    Leitor leitor(std::move(partes));
    if (item == itens.end() || !item->second(leitor) || !leitor.Fim())
      return Falha(erro, "arquivo de estado: linha " + std::to_string(i + 1) +
                             " ilegível");
  }
  // Checked after the loop because the "serie" line may stand anywhere; without such a line serie
  // stays empty.
  if (serie != numeroSerie)
    return Falha(
        erro, "arquivo de estado de outro dispositivo (série " + serie + ")");
  if (const auto item = ItemInvalido(m))
    return Falha(erro, "arquivo de estado: item \"" + *item +
                           "\" fora do formato que o dispositivo usa");
  *destino = std::move(m);
  return true;
}

// True has two meanings, told apart by *existe: a memory was loaded, or there is no file and *m
// was not touched. existe must not be null, as it is read here.
bool LeArquivoEstado(const std::string& caminho, std::string_view numeroSerie,
                     MemoriaSat* m, bool* existe, std::string* erro) {
  std::string conteudo;
  if (!LeArquivoInteiro(caminho, &conteudo, existe, erro)) return false;
  if (!*existe) return true;
  // Kept apart from *erro so that the path can be put in front of the reason.
  std::string motivo;
  if (!LeMemoria(conteudo, numeroSerie, m, &motivo))
    return Falha(erro, caminho + ": " + motivo);
  return true;
}

bool GravaArquivoEstado(const std::string& caminho,
                        std::string_view numeroSerie, const MemoriaSat& m,
                        std::string* erro) {
  return GravaArquivoAtomico(caminho, SerializaMemoria(numeroSerie, m), erro);
}

}  // namespace satsim
