"""satrede.exe under Wine, with the simulator DLL beside it as its library:
the protocol, concurrency, credentials, bad requests, a restart and the
console's stop, over HTTP on an ephemeral port of 127.0.0.1. Started by
tests/satrede/run_win, which sets WINE and SATREDE_TRABALHO (the folder that
holds satrede.exe and the simulator's satqelmo.dll)."""

import datetime
import json
import math
import os
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

from ambiente import CODIGO, Satrede, basic, bearer, cancelamento_xml, espera, venda_xml

WINE = os.environ["WINE"]
TRABALHO = os.environ["SATREDE_TRABALHO"]
EXE = "satrede.exe"
SENHA = "s3nha-do-gerente"
# Made by the Linux build (satrede --hash-senha) from SENHA_LINUX.
SENHA_LINUX = "senha-feita-no-linux"
HASH_LINUX = ("pbkdf2-sha256$20000$8348a631bb7f16d9935fd9be984fe7f5$"
              "0dfaf3baafd623dc6f60ffd5f40a063739d1ae3e72913e9112c9aef9c21acc02")
TOKEN_1 = "token-do-caixa-1-aaaaaaaaaaaaaaaa"
TOKEN_2 = "token-do-caixa-2-bbbbbbbbbbbbbbbb"
LIMITE_CORPO = 200000


def janela(caminho):
    """A path of this machine as Wine's Z: drive names it."""
    return "Z:" + caminho.replace("/", "\\")


def wine(*args, entrada=None):
    return subprocess.run([WINE, EXE] + list(args), cwd=TRABALHO, input=entrada,
                          capture_output=True, encoding="utf-8", errors="replace",
                          timeout=120)


def hash_windows(opcao, segredo):
    r = wine(opcao, entrada=segredo + "\n")
    assert r.returncode == 0, r.stderr
    return r.stdout.strip()


def trabalhadores():
    """The worker processes of this run's satrede.exe, by their command line."""
    achados = []
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                linha = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if "--trabalhador" in linha and janela(TRABALHO) in linha:
            achados.append(int(pid))
    return achados


def vivo(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class SatredeWine(Satrede):
    """satrede.exe under Wine with a configuration file (Windows paths), its
    simulated devices set by SATQELMO_SIM."""

    def __init__(self, diretorio, config, simulador):
        self.diretorio = diretorio
        config = dict(config)
        config.setdefault("escuta", "127.0.0.1:0")
        config.setdefault("intervalo_status_ms", 0)
        self.arquivo = os.path.join(diretorio, "satrede-%d.json" % time.monotonic_ns())
        with open(self.arquivo, "w") as f:
            json.dump(config, f)
        ambiente = dict(os.environ, SATQELMO_SIM=simulador)
        self.erros = open(self.arquivo + ".err", "w+")
        self.processo = subprocess.Popen([WINE, EXE, "--config", janela(self.arquivo)],
                                         cwd=TRABALHO, stdout=subprocess.PIPE,
                                         stderr=self.erros, env=ambiente, encoding="utf-8",
                                         errors="replace")
        self.espera_escuta(60)

    def para(self, sinal=signal.SIGINT):
        if self.processo.poll() is None:
            self.processo.send_signal(sinal)
            self.processo.wait(30)


class Caso(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="satrede-wine-", dir=TRABALHO)
        self.redes = []

    def tearDown(self):
        for r in self.redes:
            if r.processo.poll() is None:
                r.processo.kill()
                r.processo.wait(30)

    def simulador(self, *dispositivos):
        opcoes = "--estado-arquivo %s" % janela(os.path.join(self.dir, "sim.estado"))
        for d in dispositivos:
            opcoes += " " + d
        return opcoes

    def satrede(self, config, simulador):
        r = SatredeWine(self.dir, config, simulador)
        self.redes.append(r)
        return r


class Servidor(Caso):
    """One server: a checkout token each for 1 and 2, the administrator's
    password hashed by this very build."""

    def setUp(self):
        super().setUp()
        self.rede = self.satrede({
            "estado": janela(os.path.join(self.dir, "estado")),
            "limite_corpo": LIMITE_CORPO,
            "admin": {"usuario": "gerente", "senha_hash": hash_windows("--hash-senha", SENHA)},
            "dispositivos": [{"porta": 3, "codigo": CODIGO, "caixas": {
                "1": {"token_hash": hash_windows("--hash-token", TOKEN_1)},
                "2": {"token_hash": hash_windows("--hash-token", TOKEN_2)}}}]},
            self.simulador("--serie 900004019 --porta 3"))

    def test_protocolo_credenciais_e_pedidos_ruins(self):
        r = self.rede
        # ConsultarSAT's JSON, its accents converted to UTF-8.
        status, resposta, texto = r.pede("POST", "/hub/v1/consultarsat", "numero_caixa=1",
                                         bearer(TOKEN_1))
        self.assertEqual(status, 200, texto)
        self.assertEqual(resposta.getheader("Content-Type"), "application/json; charset=utf-8")
        j = json.loads(texto.decode("utf-8"))
        self.assertEqual(j["funcao"], "ConsultarSAT")
        self.assertEqual(j["retorno"].split("|")[1:3], ["08000", "SAT em Operação"])
        self.assertIn("SAT em Opera\u00e7\u00e3o".encode("utf-8"), texto)

        # A sale and its cancellation.
        status, j = r.chama("enviardadosvenda", {"dados_venda": venda_xml()},
                            cabecalhos=bearer(TOKEN_1))
        self.assertEqual(status, 200, j)
        venda = j["retorno"].split("|")
        self.assertEqual(venda[1], "06000", j)
        chave = venda[8]
        status, j = r.chama("cancelarultimavenda", {
            "chave_cfe": chave, "dados_cancelamento": cancelamento_xml(chave)},
            cabecalhos=bearer(TOKEN_1))
        self.assertEqual(status, 200, j)
        self.assertEqual(j["retorno"].split("|")[1], "07000", j)

        # The administrator's credential, and the checkouts' tokens.
        casos = [
            ("desbloquearsat", 1, None, 401),
            ("desbloquearsat", 1, basic("gerente", "errada"), 401),
            ("desbloquearsat", 1, bearer(TOKEN_1), 403),
            ("desbloquearsat", 1, basic("gerente", SENHA), 200),
            ("consultarsat", 1, None, 401),
            ("consultarsat", 1, bearer(TOKEN_2), 403),
            ("consultarsat", 2, bearer(TOKEN_2), 200),
            ("consultarsat", 3, basic("gerente", SENHA), 200),
        ]
        for funcao, caixa, cabecalho, esperado in casos:
            status, j = r.chama(funcao, caixa=caixa, cabecalhos=cabecalho)
            self.assertEqual(status, esperado, (funcao, caixa, cabecalho, j))

        # Bad requests, while another client is served.
        servidos = []
        outro = threading.Thread(target=lambda: servidos.extend(
            r.chama("consultarsat", caixa=2, cabecalhos=bearer(TOKEN_2))[0] for _ in range(8)))
        outro.start()
        ruins = [
            ("POST", "/hub/v1/naoexiste", "numero_caixa=1", 404),
            ("POST", "/outra/base/consultarsat", "numero_caixa=1", 404),
            ("GET", "/hub/v1/consultarsat", None, 405),
            ("POST", "/hub/v1/consultarsat", "numero_caixa=abc", 400),
            ("POST", "/hub/v1/consultarsat", "numero_caixa=1000", 400),
            ("POST", "/hub/v1/consultarsat", "numero_caixa=%zz", 400),
            ("POST", "/hub/v1/enviardadosvenda",
             "numero_caixa=1&dados_venda=" + "x" * LIMITE_CORPO, 413),
        ]
        for metodo, caminho, corpo, esperado in ruins:
            status, _, texto = r.pede(metodo, caminho, corpo, bearer(TOKEN_1))
            self.assertEqual(status, esperado, (caminho, texto))
            self.assertIn("erro", json.loads(texto))
        outro.join(60)
        self.assertEqual(servidos, [200] * 8)
        for segredo in (SENHA, TOKEN_1, TOKEN_2, CODIGO):
            self.assertNotIn(segredo, r.registro())

    def test_vinte_clientes_ao_mesmo_tempo(self):
        respostas = []
        trava = threading.Lock()

        def cliente(i):
            caixa = 1 + i % 2
            token = bearer(TOKEN_1 if caixa == 1 else TOKEN_2)
            for n in range(3):
                if n == 1 and i % 5 == 0:
                    status, j = self.rede.chama("enviardadosvenda", {"dados_venda": venda_xml()},
                                                caixa=caixa, cabecalhos=token)
                    codigo = "06000"
                else:
                    status, j = self.rede.chama("consultarsat", caixa=caixa, cabecalhos=token)
                    codigo = "08000"
                with trava:
                    respostas.append((status, j, codigo))

        fios = [threading.Thread(target=cliente, args=(i,)) for i in range(20)]
        for f in fios:
            f.start()
        for f in fios:
            f.join(120)
        self.assertEqual(len(respostas), 60)
        sessoes = []
        for status, j, codigo in respostas:
            self.assertEqual(status, 200, j)
            self.assertEqual(j["retorno"].split("|")[1], codigo, j)
            sessoes.append(j["retorno"].split("|")[0])
        self.assertEqual(len(set(sessoes)), 60)


class Reinicio(Caso):
    """A restart after the front end is killed outright; the console's stop."""

    def config(self, estado):
        return {"estado": janela(estado),
                "admin": {"usuario": "gerente", "senha_hash": HASH_LINUX},
                "dispositivos": [{"porta": 3, "codigo": CODIGO},
                                 {"porta": 4, "codigo": CODIGO, "base": "/lento/v1"}]}

    def test_reinicio_guarda_sessoes_e_a_ultima_venda_do_caixa(self):
        # The state under a path with accents.
        estado = os.path.join(self.dir, "estado-s\u00e3o-jo\u00e3o")
        simulador = self.simulador("--serie 900004019 --porta 3", "--serie 900004020 --porta 4")
        rede = self.satrede(self.config(estado), simulador)
        sessoes = [rede.chama("consultarsat")[1]["retorno"].split("|")[0] for _ in range(3)]
        status, venda = rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, caixa=2)
        self.assertEqual(venda["retorno"].split("|")[1], "06000", venda)
        sessoes.append(venda["retorno"].split("|")[0])
        # The administrator's password hashed on Linux checks here.
        self.assertEqual(rede.chama("desbloquearsat", cabecalhos=basic("gerente", SENHA_LINUX))[0],
                         200)
        self.assertEqual(rede.chama("desbloquearsat", cabecalhos=basic("gerente", "outra"))[0], 401)
        dele = trabalhadores()
        self.assertEqual(len(dele), 2)
        rede.processo.kill()
        rede.processo.wait(30)
        # The workers go with their front end.
        self.assertTrue(espera(lambda: not any(vivo(p) for p in dele), 30))

        rede = self.satrede(self.config(estado), simulador)
        for _ in range(3):
            sessoes.append(rede.chama("consultarsat")[1]["retorno"].split("|")[0])
        self.assertEqual(len(sessoes), len(set(sessoes)))
        self.assertEqual(sessoes, sorted(sessoes))
        # Checkout 2's last fiscal session is still its sale.
        status, u = rede.chama("consultarultimasessaofiscal", caixa=2)
        self.assertEqual(status, 200, u)
        self.assertEqual(u["retorno"], venda["retorno"])
        # The owner-only DACL, as Wine maps it to the files' modes (it keeps
        # no DACL of its own here): nothing for others, where a file made
        # with the default security is readable by all.
        for caminho in (estado, os.path.join(estado, "hub_v1.json")):
            modo = os.stat(caminho).st_mode
            self.assertEqual(modo & 0o007, 0, oct(modo))

    def test_ctrl_c_deixa_a_venda_em_curso_responder(self):
        # COM4's SAT answers its first request late: the sale is under way
        # when the console's Ctrl-C (SIGINT, which Wine passes to the
        # program's console handler) arrives.
        rede = self.satrede(
            self.config(os.path.join(self.dir, "estado")),
            self.simulador("--serie 900004019 --porta 3",
                           "--serie 900004020 --porta 4 --falha atraso --atraso 1500 --na 1"))
        dele = trabalhadores()
        venda = {}
        t = threading.Thread(target=lambda: venda.update(
            r=rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, base="/lento/v1")))
        t.start()
        self.assertTrue(espera(lambda: json.loads(
            rede.pede("GET", "/lento/v1/saude", cabecalhos=basic("gerente", SENHA_LINUX))[2])["fila"] == 1, 30))
        rede.processo.send_signal(signal.SIGINT)
        t.join(60)
        self.assertEqual(venda["r"][0], 200)
        self.assertEqual(venda["r"][1]["retorno"].split("|")[1], "06000")
        self.assertEqual(rede.processo.wait(30), 0)
        self.assertTrue(espera(lambda: not any(vivo(p) for p in dele), 30))


    def test_trabalhador_que_para_e_iniciado_de_novo(self):
        rede = self.satrede(self.config(os.path.join(self.dir, "estado")),
                            self.simulador("--serie 900004019 --porta 3",
                                           "--serie 900004020 --porta 4"))
        antes = rede.chama("consultarsat")[1]["retorno"].split("|")[0]
        dele = trabalhadores()
        for pid in dele:
            os.kill(pid, signal.SIGKILL)
        self.assertTrue(espera(lambda: not any(vivo(p) for p in dele), 30))
        self.assertTrue(espera(lambda: rede.chama("consultarsat")[0] == 200, 60))
        j = rede.chama("consultarsat")[1]
        self.assertEqual(j["retorno"].split("|")[1], "08000")
        self.assertGreater(j["retorno"].split("|")[0], antes)
        self.assertIn("reiniciando", rede.registro())
        self.assertEqual(len(trabalhadores()), 2)


def numero_cfe(retorno):
    """The CF-e's number (nCF) in a sale reply's key: the device's count."""
    return int(retorno.split("|")[8][3 + 31:3 + 37])


class Vendas(Caso):
    """No sale doubled or lost: the device's (the simulator DLL's) own count
    of receipts shows each sale made once."""

    def config(self):
        return {"estado": janela(os.path.join(self.dir, "estado")),
                "dispositivos": [{"porta": 3, "codigo": CODIGO}]}

    def vende(self, rede, caixa=1):
        status, j = rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, caixa=caixa)
        self.assertEqual(status, 200, j)
        self.assertEqual(j["retorno"].split("|")[1], "06000", j)
        return j

    def test_trabalhador_morto_durante_a_venda(self):
        # The device takes 3 s over the sale; its worker is killed under it.
        # The next worker asks the device, and the client gets the sale.
        rede = self.satrede(self.config(), self.simulador(
            "--serie 900004019 --porta 3 --falha atraso --atraso 3000 --na 1"))
        venda = {}
        t = threading.Thread(target=lambda: venda.update(
            r=rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, caixa=1)))
        t.start()
        self.assertTrue(espera(lambda: json.loads(
            rede.pede("GET", "/hub/v1/saude")[2])["fila"] == 1, 30))
        time.sleep(1)
        dele = trabalhadores()
        for pid in dele:
            os.kill(pid, signal.SIGKILL)
        t.join(90)
        status, j = venda["r"]
        self.assertEqual(status, 200, j)
        self.assertEqual(j["retorno"].split("|")[1], "06000", j)
        self.assertIn("resolvida pelo SAT (feita)", rede.registro())
        _, u = rede.chama("consultarultimasessaofiscal", caixa=1)
        self.assertEqual(u["retorno"], j["retorno"])
        self.assertEqual(numero_cfe(self.vende(rede)["retorno"]),
                         numero_cfe(j["retorno"]) + 1)

    def test_repeticao_junta_se_a_venda(self):
        rede = self.satrede(self.config(), self.simulador(
            "--serie 900004019 --porta 3 --falha atraso --atraso 3000 --na 1"))
        campos = "numero_caixa=12&dados_venda=" + urllib.parse.quote_from_bytes(venda_xml())
        with self.assertRaises(OSError):
            rede.pede("POST", "/hub/v1/enviardadosvenda", campos, tempo=1)
        time.sleep(0.3)
        status, _, texto = rede.pede("POST", "/hub/v1/enviardadosvenda", campos)
        self.assertEqual(status, 200, texto)
        j = json.loads(texto)
        self.assertEqual(j["retorno"].split("|")[1], "06000", j)
        self.assertIn("repetido junto ao pedido anterior", rede.registro())
        self.assertEqual(rede.registro().count("funcao=EnviarDadosVenda"), 1)
        self.assertEqual(numero_cfe(self.vende(rede, 12)["retorno"]),
                         numero_cfe(j["retorno"]) + 1)

    def test_ultima_venda_guardada_depois_de_101_comandos(self):
        rede = self.satrede(self.config(), self.simulador("--serie 900004019 --porta 3"))
        venda = self.vende(rede, 3)
        for _ in range(101):
            self.assertEqual(rede.chama("consultarsat", caixa=4)[0], 200)
        _, u = rede.chama("consultarultimasessaofiscal", caixa=3)
        self.assertEqual(u["retorno"], venda["retorno"])
        self.assertTrue(os.path.exists(os.path.join(self.dir, "estado",
                                                    "hub_v1.caixa-3.ultima")))


class Configuracao(Caso):
    def test_dispositivo_pela_serie(self):
        # The port map finds the serial's COM port before the worker starts.
        rede = self.satrede({"estado": janela(os.path.join(self.dir, "estado")),
                             "dispositivos": [{"serie": "900004020", "codigo": CODIGO}]},
                            self.simulador("--serie 900004019 --porta 3",
                                           "--serie 900004020 --porta 4"))
        status, j = rede.chama("consultarstatusoperacional")
        self.assertEqual(status, 200, j)
        self.assertEqual(j["retorno"].split("|")[5], "900004020", j)

    def test_metricas_da_cadeia(self):
        # The status's figures as the 64-bit Linux build gives them, a
        # certificate that ends after 2038 included.
        rede = self.satrede({"estado": janela(os.path.join(self.dir, "estado")),
                             "dispositivos": [{"porta": 3, "codigo": CODIGO}]},
                            self.simulador("--serie 900004019 --porta 3 --dias-sem-sefaz 9 "
                                           "--memoria-usada 3584MB --desvio-relogio -600 "
                                           "--recusa EnviarDadosVenda=06098,1"))
        antes = time.time()
        self.assertEqual(rede.chama("consultarstatusoperacional")[0], 200)
        rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, caixa=2)
        _, _, texto = rede.pede("GET", "/metrics")
        valores = {}
        for linha in texto.decode("utf-8").splitlines():
            if linha and not linha.startswith("#"):
                nome, valor = linha.rsplit(" ", 1)
                valores[nome] = float(valor)
        base = '{base="/hub/v1"}'
        idade = valores["satrede_sefaz_comunicacao_idade_segundos" + base]
        self.assertTrue(9 * 86400 <= idade < 9 * 86400 + 60, idade)
        self.assertAlmostEqual(valores["satrede_memoria_uso_razao" + base], 0.875)
        self.assertLessEqual(abs(valores["satrede_relogio_diferenca_segundos" + base] + 600), 5)
        self.assertEqual(valores["satrede_bloqueado" + base], 0)
        self.assertGreater(valores["satrede_certificado_dias" + base], 3650)
        quando = valores["satrede_status_ultimo_sucesso_timestamp_seconds" + base]
        self.assertTrue(antes - 5 <= quando <= time.time() + 5, quando)
        self.assertEqual(valores['satrede_caixa_recusas_total{base="/hub/v1",caixa="2",'
                                 'funcao="EnviarDadosVenda",codigo="06098"}'], 1)
        # The status page and its JSON, built into satrede.exe too.
        status, r, texto = rede.pede("GET", "/")
        self.assertEqual(status, 200)
        self.assertEqual(r.getheader("Content-Type"), "text/html; charset=utf-8")
        self.assertIn(b"/pagina.js", texto)
        painel = json.loads(rede.pede("GET", "/painel.json")[2])
        d = painel["dispositivos"][0]
        self.assertEqual(d["serie"], "900004019")
        self.assertGreater(d["status"]["certificado_dias"], 3650)
        caixas = {c["caixa"]: c for c in d["caixas"]}
        self.assertEqual(caixas[2]["ultima"]["codigo"], "06098")
        self.assertIsNone(caixas[1]["ultima"])  # the status query only
        self.assertEqual(len(d["minutos"]), 60)
        self.assertGreater(d["minutos"][-1]["comandos"], 0)

    def test_datas_do_certificado_alem_de_2038(self):
        # The simulator's certificate ends in the 2050s: the days left and the
        # clock's difference, on 64-bit counts in the 32-bit build too.
        rede = self.satrede({"dispositivos": [{"porta": 3, "codigo": CODIGO}]},
                            self.simulador("--serie 900004019 --porta 3"))
        status, j = rede.chama("consultarstatusoperacional")
        self.assertEqual(status, 200, j)
        st = json.loads(rede.pede("GET", "/hub/v1/saude")[2])["status"]
        vencimento = st["certificado_vencimento"]
        self.assertGreater(int(vencimento[:4]), 2038, st)
        meio_dia = datetime.datetime(int(vencimento[:4]), int(vencimento[4:6]),
                                     int(vencimento[6:8]), 12)
        dias = math.floor((meio_dia - datetime.datetime.now()).total_seconds() / 86400)
        self.assertLessEqual(abs(st["certificado_dias"] - dias), 1, st)
        self.assertLessEqual(abs(st["diferenca_relogio_s"]), 5, st)
        metricas = rede.pede("GET", "/metrics")[2].decode("utf-8")
        self.assertIn('satrede_certificado_dias{base="/hub/v1"} %d\n' % st["certificado_dias"],
                      metricas)

    def test_ajuda_diz_o_estado_padrao_e_o_https(self):
        r = wine("--ajuda")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("\\satqelmo\\satrede", r.stdout)
        self.assertIn("HTTPS", r.stdout)

    def test_diretorio_do_estado_que_outros_escrevem_e_recusado(self):
        # Wine keeps no DACL of its own: it shows a directory's mode as one,
        # the owner's bits as this user's entry and the others' as
        # Everyone's (the group's bits it leaves out). Everyone allowed to
        # write is refused; the owner's alone is trusted.
        for modo, aceito in ((0o777, False), (0o707, False), (0o700, True)):
            estado = os.path.join(self.dir, "estado-%o" % modo)
            os.mkdir(estado)
            os.chmod(estado, modo)
            arquivo = os.path.join(self.dir, "estado-%o.json" % modo)
            with open(arquivo, "w") as f:
                json.dump({"escuta": "127.0.0.1:0", "estado": janela(estado),
                           "dispositivos": [{"porta": 3, "codigo": CODIGO}]}, f)
            if aceito:
                rede = self.satrede({"estado": janela(estado),
                                     "dispositivos": [{"porta": 3, "codigo": CODIGO}]},
                                    self.simulador("--serie 900004019 --porta 3"))
                self.assertEqual(rede.chama("consultarsat")[0], 200)
                continue
            r = wine("--config", janela(arquivo))
            self.assertEqual(r.returncode, 1, r.stderr)
            self.assertIn("outros usuários podem escrever", r.stderr)
            self.assertEqual(os.listdir(estado), [])

    def test_https_e_recusado_na_versao_windows(self):
        arquivo = os.path.join(self.dir, "https.json")
        with open(arquivo, "w") as f:
            json.dump({"certificado": "c.pem", "chave": "k.pem",
                       "dispositivos": [{"porta": 3, "codigo": CODIGO}]}, f)
        r = wine("--config", janela(arquivo))
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("HTTPS só na versão de Linux", r.stderr)


if __name__ == "__main__":
    unittest.main()
