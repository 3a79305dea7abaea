"""The front door: requests whose framing cannot be trusted, fields that
would carry a separator to the device, the cap on connections and the lack
of descriptors, each refused or waited out while the server goes on."""

import os
import resource
import select
import socket
import time
import unittest

from ambiente import Caso, espera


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
