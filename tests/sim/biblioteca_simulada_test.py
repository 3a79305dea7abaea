#!/usr/bin/env python3
"""The simulator library as hosts meet it, one host process per case: its
options from SATQELMO_SIM or satqelmo.ini, its state file (kept across
restarts, never shared with another process, reset by --fabrica), what says
it is a simulator, its line faults, and the production library's freedom
from its code.

    biblioteca_simulada_test.py LIBSATQELMO_SIM_SO LIBSATQELMO_SO
"""
import os
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

SIM = ""
REAL = ""
CODIGO = "12345678"

# One host: loads the library by path, runs the calls of `corpo` and prints
# what they print.
HOST = textwrap.dedent("""
    import ctypes, sys, time
    lib = ctypes.CDLL(sys.argv[1])
    for nome in ("ConsultarSAT", "ConsultarStatusOperacional", "AtivarSAT"):
        getattr(lib, nome).restype = ctypes.c_void_p
    lib.ConsultarStatusOperacional.argtypes = [ctypes.c_int32, ctypes.c_char_p]
    lib.AtivarSAT.argtypes = [ctypes.c_int32, ctypes.c_int32, ctypes.c_char_p,
                              ctypes.c_char_p, ctypes.c_int32]
    lib.ArquivoLog.argtypes = [ctypes.c_char_p]
    lib.AbreSerialSAT.argtypes = [ctypes.c_int32] * 5
    def texto(p):
        return ctypes.string_at(p).decode("latin-1")
    def campo(r, i):
        return r.split("|")[i]
    def status(s, codigo=b"12345678"):
        return texto(lib.ConsultarStatusOperacional(s, codigo))
    def ativa(s):
        return texto(lib.AtivarSAT(s, 1, b"12345678", b"08723218000186", 35))
    def consulta(s):
        return texto(lib.ConsultarSAT(s))
    def codigo_erro():
        registro = ctypes.create_string_buffer(804)
        lib.CodigoErro(registro)
        return (int.from_bytes(registro.raw[:4], "little", signed=True),
                registro.raw[4:].split(b"\\0")[0].decode("latin-1"))
""")
FALHA_PORTA = "Erro ao tentar abrir a porta de comunicacao!!"


def roda(corpo, ambiente, diretorio, espera=None):
    """Runs one host; returns its output, or the process when `espera` is
    true (it then holds the library until its standard input closes)."""
    env = dict(os.environ)
    env.pop("SATQELMO_SIM", None)
    env["PYTHONIOENCODING"] = "latin-1"
    env.update(ambiente)
    programa = HOST + textwrap.dedent(corpo)
    if espera:
        programa += "\nprint('pronto', flush=True)\nsys.stdin.read()\n"
        return subprocess.Popen([sys.executable, "-c", programa, SIM],
                                cwd=diretorio, env=env, text=True,
                                encoding="latin-1", stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE)
    r = subprocess.run([sys.executable, "-c", programa, SIM], cwd=diretorio,
                       env=env, capture_output=True, encoding="latin-1",
                       timeout=60)
    if r.returncode != 0:
        raise AssertionError(r.stderr)
    # The library's own "Port: ... Serial number: ..." lines of a search.
    return "".join(l for l in r.stdout.splitlines(True)
                   if not l.startswith("Port: "))


def termina(processo):
    """Lets a host started with `espera` end."""
    processo.stdin.close()
    processo.wait(30)
    processo.stdout.close()


class Estado(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.d = self.dir.name
        self.arquivo = os.path.join(self.d, "sat.estado")
        self.opcoes = {"SATQELMO_SIM": "--estado nao-ativado --estado-arquivo "
                       + self.arquivo, "XDG_STATE_HOME": self.d}

    def tearDown(self):
        self.dir.cleanup()

    def test_ativacao_sobrevive_ao_reinicio_e_fabrica_a_desfaz(self):
        saida = roda("print(campo(ativa(1), 1)); print(campo(status(2), 1))",
                     self.opcoes, self.d)
        self.assertEqual(saida.split(), ["04000", "10000"])
        self.assertEqual(roda("print(campo(status(3), 1))", self.opcoes,
                              self.d).strip(), "10000")
        fabrica = dict(self.opcoes)
        fabrica["SATQELMO_SIM"] += " --fabrica"
        self.assertEqual(roda("print(campo(ativa(4), 1))", fabrica,
                              self.d).strip(), "04000")

    def le(self, processo, n):
        lidas = []
        while len(lidas) < n:
            linha = processo.stdout.readline()
            self.assertTrue(linha, lidas)
            if not linha.startswith("Port: "):
                lidas.append(linha.rstrip("\n"))
        return lidas

    def linhas(self, processo):
        return [l.strip() for l in iter(processo.stdout.readline, "pronto\n")
                if not l.startswith("Port: ")]

    def test_arquivo_de_outro_processo_e_uma_porta_ocupada(self):
        dono = roda("print(campo(ativa(1), 1), flush=True)", self.opcoes,
                    self.d, espera=True)
        log = os.path.join(self.d, "segundo.log")
        try:
            self.assertEqual(self.linhas(dono), ["04000"])
            # The second process meets a SAT held by another program: the
            # library's port-open failure while the first holds the state;
            # then the same device, activated, once the first lets go.
            segundo = roda("""
                lib.ArquivoLog(%r.encode())
                print(ativa(2)); print(*codigo_erro(), sep="|", flush=True)
                sys.stdin.readline()
                print(campo(status(3), 1))""" % log, self.opcoes, self.d,
                           espera=True)
            resposta, erro = self.le(segundo, 2)
            self.assertEqual(resposta, "000002|9999|" + FALHA_PORTA)
            self.assertEqual(erro, "1|" + FALHA_PORTA)
            with open(log, encoding="latin-1") as f:
                self.assertIn("SIMULADOR satqelmo: COM3 in use by process %d, "
                              "state file %s" % (dono.pid, self.arquivo), f.read())
        finally:
            termina(dono)
        segundo.stdin.write("\n")
        segundo.stdin.flush()
        self.assertEqual(self.linhas(segundo), ["10000"])
        termina(segundo)
        self.assertEqual(roda("print(campo(status(3), 1))", self.opcoes,
                              self.d).strip(), "10000")

    def test_porta_fechada_deixa_o_estado_a_outro_processo(self):
        # The state is held while the port is open: after CloseSerial, a
        # second process has the same device, and the first, opening the port
        # again, finds the session the second made.
        dono = roda("""
            print(campo(ativa(1), 1), flush=True); lib.CloseSerial()
            print("fechou", flush=True); sys.stdin.readline()
            lib.ConsultarNumeroSessao.restype = ctypes.c_void_p
            lib.ConsultarNumeroSessao.argtypes = [ctypes.c_int32,
                                                  ctypes.c_char_p, ctypes.c_int32]
            r = texto(lib.ConsultarNumeroSessao(5, b"12345678", 77))
            print(campo(r, 0), campo(r, 1), flush=True)""", self.opcoes,
                    self.d, espera=True)
        try:
            self.assertEqual(self.le(dono, 2), ["04000", "fechou"])
            self.assertEqual(roda("print(campo(status(77), 1))", self.opcoes,
                                  self.d).strip(), "10000")
            dono.stdin.write("\n")
            dono.stdin.flush()
            self.assertEqual(self.linhas(dono), ["000077 10000"])
        finally:
            termina(dono)

    def test_sem_estado_arquivo_cada_processo_tem_o_seu(self):
        opcoes = {"SATQELMO_SIM": "--estado nao-ativado --sem-estado-arquivo",
                  "XDG_STATE_HOME": self.d}
        dono = roda("print(campo(ativa(1), 1), flush=True)", opcoes, self.d,
                    espera=True)
        try:
            self.assertEqual(self.linhas(dono), ["04000"])
            self.assertEqual(roda("print(campo(ativa(2), 1))", opcoes,
                                  self.d).strip(), "04000")
        finally:
            termina(dono)
        self.assertFalse(os.path.exists(os.path.join(self.d, "satqelmo")))

    def test_estado_padrao_no_diretorio_xdg(self):
        roda("consulta(1)", {"XDG_STATE_HOME": self.d}, self.d)
        self.assertTrue(os.path.exists(os.path.join(
            self.d, "satqelmo", "simulador-900004019.estado")))


class Identidade(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.d = self.dir.name
        self.env = {"XDG_STATE_HOME": self.d}

    def tearDown(self):
        self.dir.cleanup()

    def test_consultar_sat_diz_simulador_no_ultimo_campo(self):
        campos = roda("print(consulta(7))", self.env, self.d).strip().split("|")
        self.assertEqual(campos[:4], ["000007", "08000", "SAT em Opera\xe7\xe3o",
                                      "0000"])
        self.assertIn("SIMULADOR", campos[4])

    def test_opcoes_do_ini_quando_nao_ha_variavel(self):
        with open(os.path.join(self.d, "satqelmo.ini"), "w") as f:
            f.write("[Log]\nGeraArqLog=0\n[Simulador]\nopcoes = --porta 9 "
                    "--serie 900000009\n")
        saida = roda("lib.AbreSerialSAT(9, 0, 0, 0, 0); print(campo(status(1), 5))",
                     self.env, self.d)
        self.assertEqual(saida.strip(), "900000009")

    def test_opcoes_recusadas_nenhum_sat_e_a_resposta_diz_por_que(self):
        log = os.path.join(self.d, "recusa.log")
        for opcoes, motivo in (
                ("--dispositvos 2", "op\xe7\xe3o desconhecida: --dispositvos"),
                ("--sem-estado-arquivo --estado-arquivo x",
                 "--sem-estado-arquivo e --estado-arquivo n\xe3o v\xe3o juntos")):
            env = dict(self.env, SATQELMO_SIM=opcoes)
            saida = roda("lib.ArquivoLog(%r.encode()); print(consulta(1)); "
                         "print(*codigo_erro(), sep='|')" % log, env, self.d)
            mensagem = (FALHA_PORTA + " SIMULADOR satqelmo: nenhum SAT simulado, "
                        "op\xe7\xf5es de SATQELMO_SIM recusadas: " + motivo)
            self.assertEqual(saida.splitlines(), ["000001|9999|" + mensagem,
                                                  "1|" + mensagem])
        with open(log, encoding="latin-1") as f:
            self.assertIn("recusadas: op\xe7\xe3o desconhecida: --dispositvos",
                          f.read())


class Linha(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.d = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def tempo(self, opcoes):
        env = {"XDG_STATE_HOME": self.d, "SATQELMO_SIM": opcoes}
        saida = roda("t = time.monotonic(); r = consulta(1); "
                     "print(time.monotonic() - t); print(r)", env, self.d)
        segundos, resposta = saida.strip().split("\n", 1)
        return float(segundos), resposta

    def test_atraso_chega_como_chegaria_e_silencio_esgota_o_tempo(self):
        segundos, resposta = self.tempo("--falha atraso --atraso 1200")
        self.assertGreaterEqual(segundos, 1.2)
        self.assertEqual(campo_(resposta, 1), "08000")
        segundos, resposta = self.tempo("--falha silencio")
        self.assertTrue(resposta.startswith("000001|9999|Timeout"), resposta)

    def test_varios_dispositivos_na_busca(self):
        env = {"XDG_STATE_HOME": self.d,
               "SATQELMO_SIM": "--dispositivos 3 --porta 5"}
        saida = roda("""
            lib.GetMapaPortasSAT.restype = ctypes.c_void_p
            print(ctypes.string_at(lib.GetMapaPortasSAT(b"12345678")).decode())
        """, env, self.d)
        self.assertIn("900004019:COM5;900004020:COM6;900004021:COM7;", saida)


def campo_(r, i):
    return r.split("|")[i]


class Producao(unittest.TestCase):
    def test_biblioteca_real_sem_o_simulador(self):
        simbolos = subprocess.run(["nm", "-C", REAL], capture_output=True,
                                  text=True, check=True).stdout
        self.assertNotIn("satsim::", simbolos)
        with open(REAL, "rb") as f:
            self.assertNotIn(b"SIMULADOR", f.read())
        with open(SIM, "rb") as f:
            self.assertIn(b"SIMULADOR", f.read())


if __name__ == "__main__":
    SIM, REAL = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1])
