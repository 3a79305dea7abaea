"""What the satrede suites share: satsim and satrede as processes on
ephemeral ports of 127.0.0.1, an HTTP client, and the library loaded as a
host loads it, for the direct calls."""

import base64
import ctypes
import http.client
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.parse

SATREDE = os.environ["SATREDE"]
SATSIM = os.environ["SATSIM"]
BIBLIOTECA = os.environ["SATQELMO_SO"]
RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CODIGO = "12345678"


def espera(condicao, limite=10.0):
    fim = time.monotonic() + limite
    while time.monotonic() < fim:
        if condicao():
            return True
        time.sleep(0.02)
    return False


def venda_xml(cpf=None):
    with open(os.path.join(RAIZ, "examples", "venda.xml"), "rb") as f:
        x = f.read()
    if cpf:
        x = x.replace(b"<dest/>", b"<dest><CPF>" + cpf.encode() + b"</CPF></dest>")
    return x


def cancelamento_xml(chave):
    with open(os.path.join(RAIZ, "examples", "cancelamento.xml"), "rb") as f:
        x = f.read()
    antes = x.split(b'chCanc="')[1].split(b'"')[0]
    return x.replace(antes, chave.encode())


def cpf_valido(n):
    """An 11-digit CPF with right check digits, from a 9-digit stem."""
    d = [int(c) for c in "%09d" % n]
    for _ in range(2):
        s = sum(v * p for v, p in zip(d, range(len(d) + 1, 1, -1)))
        r = (s * 10) % 11
        d.append(0 if r == 10 else r)
    return "".join(map(str, d))


class Satsim:
    """satsim on a pty linked as DIR/COM<n> (or with a device tree)."""

    def __init__(self, diretorio, *opcoes, link="COM1", espera_link=True):
        self.diretorio = diretorio
        self.link = os.path.join(diretorio, link) if link else None
        args = [SATSIM, "--verboso", "--semente", "7"]
        if self.link:
            args += ["--link", self.link]
        args += list(opcoes)
        self.saida = open(os.path.join(diretorio, "satsim-%d.txt" % time.monotonic_ns()), "w+")
        self.processo = subprocess.Popen(args, stdin=subprocess.PIPE,
                                         stdout=subprocess.DEVNULL, stderr=self.saida)
        if espera_link and self.link:
            assert espera(lambda: os.path.lexists(self.link)), "satsim não subiu"

    def registro(self):
        self.saida.flush()
        with open(self.saida.name) as f:
            return f.read()

    def para(self):
        if self.processo.poll() is None:
            self.processo.send_signal(signal.SIGTERM)
            self.processo.wait(10)
        if self.link:
            espera(lambda: not os.path.lexists(self.link), 5)


class Satrede:
    """satrede with a configuration file, on an ephemeral port."""

    def __init__(self, diretorio, config, *opcoes, env=None, estado=None):
        self.diretorio = diretorio
        config = dict(config)
        config.setdefault("escuta", "127.0.0.1:0")
        config.setdefault("estado", estado or os.path.join(diretorio, "estado"))
        config.setdefault("intervalo_status_ms", 0)
        self.arquivo = os.path.join(diretorio, "satrede-%d.json" % time.monotonic_ns())
        with open(self.arquivo, "w") as f:
            json.dump(config, f)
        ambiente = dict(os.environ)
        ambiente["SATQELMO_DEV_DIR"] = diretorio
        ambiente.update(env or {})
        self.erros = open(self.arquivo + ".err", "w+")
        self.processo = subprocess.Popen([SATREDE, "--config", self.arquivo] + list(opcoes),
                                         stdout=subprocess.PIPE, stderr=self.erros,
                                         env=ambiente, text=True)
        self.espera_escuta(15)

    def espera_escuta(self, limite):
        """The port of the "escutando em HOST:PORT" line, within `limite` s."""
        self.porta = None
        fim = time.monotonic() + limite
        while time.monotonic() < fim:
            linha = self.processo.stdout.readline()
            if not linha:
                break
            if linha.startswith("escutando em "):
                self.porta = int(linha.split()[2].rsplit(":", 1)[1])
                break
        assert self.porta, "satrede não subiu: " + self.registro()

    def registro(self):
        self.erros.flush()
        with open(self.erros.name, encoding="utf-8", errors="replace") as f:
            return f.read()

    def para(self, sinal=signal.SIGTERM):
        if self.processo.poll() is None:
            self.processo.send_signal(sinal)
            self.processo.wait(15)

    def pede(self, metodo, caminho, corpo=None, cabecalhos=None, tempo=60):
        c = http.client.HTTPConnection("127.0.0.1", self.porta, timeout=tempo)
        try:
            h = dict(cabecalhos or {})
            if corpo is not None and not isinstance(corpo, (bytes, str)):
                corpo = urllib.parse.urlencode(corpo, encoding="utf-8")
            if corpo is not None:
                h.setdefault("Content-Type", "application/x-www-form-urlencoded")
            c.request(metodo, caminho, body=corpo, headers=h)
            r = c.getresponse()
            texto = r.read()
            return r.status, r, texto
        finally:
            c.close()

    def chama(self, funcao, campos=None, base="/hub/v1", cabecalhos=None, caixa=1):
        """POST <base>/<funcao>: (status, decoded JSON)."""
        campos = dict(campos or {})
        campos.setdefault("numero_caixa", str(caixa))
        corpo = "&".join("%s=%s" % (k, urllib.parse.quote_from_bytes(
            v if isinstance(v, bytes) else str(v).encode("utf-8")))
            for k, v in campos.items())
        status, r, texto = self.pede("POST", base + "/" + funcao, corpo, cabecalhos)
        return status, json.loads(texto) if texto else None


def basic(usuario, senha):
    return {"Authorization": "Basic " + base64.b64encode(
        ("%s:%s" % (usuario, senha)).encode()).decode()}


def bearer(token):
    return {"Authorization": "Bearer " + token}


def hash_de(opcao, segredo):
    return subprocess.run([SATREDE, opcao], input=segredo + "\n", text=True,
                          capture_output=True, check=True).stdout.strip()


class Biblioteca:
    """The library, loaded as a Python host loads it, for direct calls."""

    def __init__(self, dev):
        self.dev = dev
        self.lib = ctypes.CDLL(BIBLIOTECA)
        for nome in ["ConsultarSAT", "ConsultarStatusOperacional", "EnviarDadosVenda",
                     "CancelarUltimaVenda", "ConsultarNumeroSessao", "ConsultarUltimaSessaoFiscal",
                     "ExtrairLogs", "TesteFimAFim", "AtivarSAT", "AssociarAssinatura",
                     "AtualizarSoftwareSAT", "BloquearSAT", "DesbloquearSAT",
                     "ComunicarCertificadoICPBRASIL", "ConfigurarInterfaceDeRede",
                     "TrocarCodigoDeAtivacao"]:
            getattr(self.lib, nome).restype = ctypes.c_void_p

    def chama(self, nome, *args):
        os.environ["SATQELMO_DEV_DIR"] = self.dev
        self.lib.AbreSerialSAT(1, 0, 0, 0, 0)
        convertidos = [ctypes.c_int32(a) if isinstance(a, int) else
                       ctypes.c_char_p(a if isinstance(a, bytes) else a.encode("latin-1"))
                       for a in args]
        r = getattr(self.lib, nome)(*convertidos)
        return ctypes.string_at(r).decode("cp1252", errors="replace")

    def fecha(self):
        self.lib.CloseSerial()


class Caso(unittest.TestCase):
    """A private directory per test, and everything started stopped after."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="satrede-")
        self.processos = []

    def tearDown(self):
        for p in reversed(self.processos):
            try:
                p.para()
            except Exception:
                if p.processo.poll() is None:
                    p.processo.kill()
        shutil.rmtree(self.dir, ignore_errors=True)

    def satsim(self, *opcoes, **k):
        s = Satsim(k.pop("diretorio", self.dir), *opcoes, **k)
        self.processos.append(s)
        return s

    def satrede(self, config=None, *opcoes, **k):
        s = Satrede(self.dir, config or {"dispositivos": [{"porta": 1, "codigo": CODIGO}]},
                    *opcoes, **k)
        self.processos.append(s)
        return s
