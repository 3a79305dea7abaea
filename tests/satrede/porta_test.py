"""The front door: requests whose framing cannot be trusted, fields that
would carry a separator to the device, the cap on connections and the lack
of descriptors, each refused or waited out while the server goes on."""

import base64
import hashlib
import os
import resource
import select
import json
import socket
import subprocess
import time
import unittest

from ambiente import CODIGO, SATREDE, Caso, basic, espera


def resposta_e_fim(s):
    """Everything the server sends until it closes (or 10 s pass)."""
    s.settimeout(10)
    dados = b""
    try:
        while True:
            parte = s.recv(65536)
            if not parte:
                return dados, True
            dados += parte
    except socket.timeout:
        return dados, False


def comandos(rede):
    """The commands the device was sent, by the server's command log."""
    return [l for l in rede.registro().splitlines() if " funcao=" in l]


def espera_status(s, limite=10):
    """The status code of the next response on `s`."""
    s.settimeout(limite)
    dados = b""
    while b"\r\n" not in dados:
        parte = s.recv(4096)
        if not parte:
            break
        dados += parte
    return int(dados.split(b" ")[1]) if dados.startswith(b"HTTP/") else None


def respondeu(s, segundos):
    return bool(select.select([s], [], [], segundos)[0])


class Enquadramento(Caso):
    def test_transfer_encoding(self):
        self.satsim()
        rede = self.satrede()
        corpo = b"e\r\nnumero_caixa=1\r\n0\r\n\r\n"
        casos = [
            # chunked not the final coding: 400 and close
            (b"HTTP/1.1", b"Transfer-Encoding: chunked, gzip\r\nContent-Length: 14\r\n",
             b"numero_caixa=1", 400, True),
            (b"HTTP/1.1", b"Transfer-Encoding: chunked, gzip\r\n", corpo, 400, True),
            (b"HTTP/1.1", b"Transfer-Encoding: gzip\r\n", b"numero_caixa=1", 400, True),
            # a coding satrede does not undo: 501 and close
            (b"HTTP/1.1", b"Transfer-Encoding: gzip, chunked\r\n", corpo, 501, True),
            (b"HTTP/1.1", b"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n",
             corpo, 501, True),
            # with Content-Length: 400 and close
            (b"HTTP/1.1", b"Transfer-Encoding: chunked\r\nContent-Length: 24\r\n", corpo,
             400, True),
            # in HTTP/1.0: 400 and close
            (b"HTTP/1.0", b"Transfer-Encoding: chunked\r\n", corpo, 400, True),
            # chunked alone is served, and the connection stays
            (b"HTTP/1.1", b"Transfer-Encoding: chunked\r\n", corpo, 200, False),
        ]
        for versao, cabecalhos, enviado, esperado, fecha in casos:
            antes = len(comandos(rede))
            s = socket.create_connection(("127.0.0.1", rede.porta), 10)
            s.sendall(b"POST /hub/v1/consultarsat " + versao + b"\r\nHost: x\r\n" +
                      b"Content-Type: application/x-www-form-urlencoded\r\n" +
                      cabecalhos + b"\r\n" + enviado)
            self.assertEqual(espera_status(s), esperado, cabecalhos)
            if fecha:
                _, fechou = resposta_e_fim(s)
                self.assertTrue(fechou, cabecalhos)
                self.assertEqual(len(comandos(rede)), antes, cabecalhos)
            else:
                self.assertFalse(respondeu(s, 0.2) and not s.recv(1, socket.MSG_PEEK))
            s.close()
        self.assertEqual(rede.chama("consultarsat")[0], 200)


class Separadores(Caso):
    def test_nada_chega_ao_sat(self):
        self.satsim()
        rede = self.satrede()
        chave = "CFe" + "3" * 44
        casos = [
            ("cancelarultimavenda", {"chave_cfe": "CFeAAA|EXTRA1|EXTRA2",
                                     "dados_cancelamento": "<a/>"}),
            ("cancelarultimavenda", {"chave_cfe": chave + "\r\n", "dados_cancelamento": "<a/>"}),
            ("cancelarultimavenda", {"chave_cfe": chave[:-1], "dados_cancelamento": "<a/>"}),
            ("enviardadosvenda", {"dados_venda": b"<CFe>\x00</CFe>"}),
            ("consultarnumerosessao", {"numero_sessao": b"1\x00"}),
        ]
        for funcao, campos in casos:
            status, j = rede.chama(funcao, campos)
            self.assertEqual(status, 400, (funcao, campos, j))
            self.assertIn("erro", j)
        self.assertEqual(comandos(rede), [])
        # The XML fields may hold '|': a device reads them to their end.
        status, j = rede.chama("testefimafim", {"dados_venda": "<CFe>|</CFe>"})
        self.assertEqual(status, 200, j)
        self.assertEqual(len(comandos(rede)), 1)


def hash_lento(senha, iteracoes=10000000):
    """A password hash whose check takes seconds: checks stay pending."""
    sal = os.urandom(16)
    valor = hashlib.pbkdf2_hmac("sha256", senha.encode(), sal, iteracoes)
    return "pbkdf2-sha256$%d$%s$%s" % (iteracoes, sal.hex(), valor.hex())


def pede_cru(rede, funcao, cabecalho=None):
    """A POST whose answer is read later: its socket."""
    s = socket.create_connection(("127.0.0.1", rede.porta), 10)
    extra = b"Authorization: " + cabecalho["Authorization"].encode() + b"\r\n" if cabecalho else b""
    s.sendall(b"POST /hub/v1/" + funcao.encode() + b" HTTP/1.1\r\nHost: x\r\n" + extra +
              b"Content-Type: application/x-www-form-urlencoded\r\n"
              b"Content-Length: 14\r\n\r\nnumero_caixa=1")
    return s


class SenhasForaDoLaco(Caso):
    def test_pedido_comum_servido_enquanto_senhas_sao_conferidas(self):
        self.satsim()
        rede = self.satrede({"admin": {"usuario": "gerente", "senha_hash": hash_lento("certa")},
                             "dispositivos": [{"porta": 1, "codigo": CODIGO}]})
        # Three guesses at the password: two checks run, one waits.
        chutes = [pede_cru(rede, "bloquearsat", basic("gerente", "chute%d" % i))
                  for i in range(3)]
        time.sleep(0.3)  # read by the server (not a measure: order follows)
        # A plain request, with or without a Basic header, is answered meanwhile.
        self.assertEqual(rede.chama("consultarsat")[0], 200)
        self.assertEqual(rede.chama("consultarsat", cabecalhos=basic("gerente", "x"))[0], 200)
        self.assertEqual([respondeu(s, 0) for s in chutes], [False] * 3)
        # The administrator's first call waits its turn in the pool; then the
        # credential is remembered: a later call passes while guesses are
        # being checked.
        primeira = pede_cru(rede, "desbloquearsat", basic("gerente", "certa"))
        self.assertEqual([espera_status(s, 120) for s in chutes], [401] * 3)
        self.assertEqual(espera_status(primeira, 120), 200)
        chutes = [pede_cru(rede, "bloquearsat", basic("gerente", "chute%d" % i))
                  for i in range(2)]
        time.sleep(0.3)
        self.assertEqual(rede.chama("desbloquearsat", cabecalhos=basic("gerente", "certa"))[0],
                         200)
        self.assertEqual([respondeu(s, 0) for s in chutes], [False] * 2)
        # Another password under the same user is checked again, and fails.
        errada = pede_cru(rede, "desbloquearsat", basic("gerente", "certa "))
        self.assertEqual([espera_status(s, 120) for s in chutes + [errada]], [401] * 3)
        for s in chutes + [primeira, errada]:
            s.close()


class DiretorioDoEstado(Caso):
    def recusado(self, estado):
        """satrede started on `estado`: its exit status and message."""
        arquivo = os.path.join(self.dir, "recusado.json")
        with open(arquivo, "w") as f:
            json.dump({"escuta": "127.0.0.1:0", "estado": estado,
                       "dispositivos": [{"porta": 1, "codigo": CODIGO}]}, f)
        r = subprocess.run([SATREDE, "--config", arquivo], capture_output=True, text=True,
                           timeout=30, env=dict(os.environ, SATQELMO_DEV_DIR=self.dir))
        return r.returncode, r.stderr

    def test_diretorio_que_outros_escrevem_e_recusado(self):
        self.satsim()
        alvo = os.path.join(self.dir, "alvo.txt")
        with open(alvo, "w") as f:
            f.write("de outro\n")
        frouxo = os.path.join(self.dir, "frouxo")
        os.mkdir(frouxo)
        os.chmod(frouxo, 0o777)
        # Another user's link where the state file is written beside.
        os.symlink(alvo, os.path.join(frouxo, "hub_v1.json.novo"))
        for modo in (0o777, 0o770, 0o702):
            os.chmod(frouxo, modo)
            codigo, erro = self.recusado(frouxo)
            self.assertEqual(codigo, 1, erro)
            self.assertIn("outros usuários podem escrever", erro)
            self.assertIn("%04o" % modo, erro)
        with open(alvo) as f:
            self.assertEqual(f.read(), "de outro\n")
        self.assertEqual(sorted(os.listdir(frouxo)), ["hub_v1.json.novo"])

    @unittest.skipUnless(os.geteuid() == 0, "dar o diretório a outro usuário pede root")
    def test_diretorio_de_outro_usuario_e_recusado(self):
        alheio = os.path.join(self.dir, "alheio")
        os.mkdir(alheio, 0o700)
        os.chown(alheio, 65534, 65534)
        codigo, erro = self.recusado(alheio)
        self.assertEqual(codigo, 1, erro)
        self.assertIn("pertence a outro usuário", erro)
        self.assertEqual(os.listdir(alheio), [])

    def test_link_como_o_do_systemd(self):
        # /var/lib/satrede as systemd's DynamicUser makes it: a link to
        # private/satrede, the service's own directory.
        self.satsim()
        privado = os.path.join(self.dir, "private")
        os.mkdir(privado, 0o700)
        os.mkdir(os.path.join(privado, "satrede"), 0o700)
        link = os.path.join(self.dir, "satrede")
        os.symlink("private/satrede", link)
        rede = self.satrede(estado=link)
        self.assertEqual(rede.chama("consultarsat")[0], 200)
        self.assertTrue(os.path.isfile(os.path.join(privado, "satrede", "hub_v1.json")))
        self.assertTrue(os.path.islink(link))


def fds(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def cpu(pid):
    with open("/proc/%d/stat" % pid) as f:
        campos = f.read().rsplit(")", 1)[1].split()
    return (int(campos[11]) + int(campos[12])) / os.sysconf("SC_CLK_TCK")


class Inundacao(Caso):
    def ocupadas(self, rede, n):
        """n connections, each served once and left open."""
        abertas = []
        for _ in range(n):
            s = socket.create_connection(("127.0.0.1", rede.porta), 10)
            s.sendall(b"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n")
            self.assertEqual(espera_status(s), 200)
            abertas.append(s)
        return abertas

    def test_limite_de_conexoes(self):
        self.satsim()
        rede = self.satrede({"conexoes_max": 3, "tempo_leitura_ms": 60000,
                             "dispositivos": [{"porta": 1, "codigo": "12345678"}]})
        abertas = self.ocupadas(rede, 3)
        quarta = socket.create_connection(("127.0.0.1", rede.porta), 10)
        quarta.sendall(b"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n")
        self.assertFalse(respondeu(quarta, 1))  # held back by the cap
        abertas.pop().close()
        self.assertEqual(espera_status(quarta), 200)  # served once one closed
        for s in abertas + [quarta]:
            s.close()

    def test_descritores_esgotados_e_liberados(self):
        self.satsim()
        # Started under a soft limit below the hard one: satrede raises it.
        mole, duro = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(256, duro), duro))
        try:
            rede = self.satrede({"tempo_leitura_ms": 60000,
                                 "dispositivos": [{"porta": 1, "codigo": "12345678"}]})
        finally:
            resource.setrlimit(resource.RLIMIT_NOFILE, (mole, duro))
        pid = rede.processo.pid
        self.assertEqual(resource.prlimit(pid, resource.RLIMIT_NOFILE), (duro, duro))
        # Then lowered under it, to a few descriptors more than it holds.
        limite = fds(pid) + 4
        resource.prlimit(pid, resource.RLIMIT_NOFILE, (limite, limite))
        ociosas = [socket.create_connection(("127.0.0.1", rede.porta), 10)
                   for _ in range(12)]
        self.assertTrue(espera(lambda: fds(pid) >= limite))
        cliente = socket.create_connection(("127.0.0.1", rede.porta), 10)
        cliente.sendall(b"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n")
        antes = cpu(pid)
        self.assertFalse(respondeu(cliente, 1.5))  # no descriptor to accept it
        self.assertLess(cpu(pid) - antes, 0.5)  # waiting, not spinning
        self.assertIn("faltam descritores", rede.registro())
        for s in ociosas:
            s.close()
        self.assertEqual(espera_status(cliente, 30), 200)  # served once freed
        cliente.close()
        self.assertEqual(rede.chama("consultarsat")[0], 200)


if __name__ == "__main__":
    unittest.main()
