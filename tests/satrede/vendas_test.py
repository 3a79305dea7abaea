"""No sale doubled or lost: a worker that stops under a sale, a doubt the
device cannot settle in time, each checkout's last reply kept by the server,
a retry that joins the sale it repeats (and identical sales that do not),
a token that cancels only its own checkout's sale, one owner of the state."""

import http.client
import json
import os
import signal
import subprocess
import threading
import time
import urllib.parse

from ambiente import (CODIGO, SATREDE, Caso, basic, bearer, cancelamento_xml, espera,
                      hash_de, venda_xml)
from recuperacao_test import filhos

TOKEN_1 = "token-do-caixa-1-aaaaaaaaaaaaaaaa"
TOKEN_2 = "token-do-caixa-2-bbbbbbbbbbbbbbbb"
SENHA = "senha-do-gerente"


def corpo(campos):
    return "&".join("%s=%s" % (k, urllib.parse.quote_from_bytes(
        v if isinstance(v, bytes) else str(v).encode("utf-8"))) for k, v in campos.items())


def codigo(j):
    return j["retorno"].split("|")[1]


def sessao(j):
    return j["retorno"].split("|")[0]


class Vendas(Caso):
    def vendas_no_sat(self, sim):
        return sim.registro().count("|EnviarDadosVenda|")

    def em_segundo_plano(self, funcao, *args, **k):
        saida = {}

        def corre():
            try:
                saida["r"] = funcao(*args, **k)
            except Exception as e:  # checked by the test
                saida["e"] = e
        t = threading.Thread(target=corre)
        t.start()
        return t, saida

    def fila(self, rede):
        return json.loads(rede.pede("GET", "/hub/v1/saude")[2])["fila"]

    # --- a worker stopped under a sale -------------------------------------

    def test_trabalhador_morto_com_dois_comandos_na_janela(self):
        # The device takes 3 s over the sale; a second sale waits in the
        # worker behind it. The worker dies: the started sale is settled
        # through the device, the waiting one never reached it.
        sim = self.satsim("--falha", "atraso", "--atraso", "3000", "--na", "1")
        # a queue bound past the sale's worst case: the second sale goes to
        # wait in the worker, not in the front end's queue
        rede = self.satrede({"espera_fila_ms": 200000,
                             "dispositivos": [{"porta": 1, "codigo": CODIGO}]})
        a, ra = self.em_segundo_plano(rede.chama, "enviardadosvenda",
                                      {"dados_venda": venda_xml()}, caixa=1)
        self.assertTrue(espera(lambda: "<- #1 " in sim.registro()))
        b, rb = self.em_segundo_plano(rede.chama, "enviardadosvenda",
                                      {"dados_venda": venda_xml()}, caixa=2)
        self.assertTrue(espera(lambda: self.fila(rede) == 2))
        for pid in filhos(rede.processo.pid):
            os.kill(pid, signal.SIGKILL)
        a.join(60)
        b.join(60)
        status, j = ra["r"]
        self.assertEqual(status, 200, j)
        self.assertEqual(codigo(j), "06000", j)
        self.assertEqual(len(j["retorno"].split("|")), 12)
        status, j2 = rb["r"]
        self.assertEqual(status, 503, j2)
        self.assertEqual(self.vendas_no_sat(sim), 1)
        self.assertIn("ConsultarNumeroSessao", sim.registro())
        _, u = rede.chama("consultarultimasessaofiscal", caixa=1)
        self.assertEqual(u["retorno"], j["retorno"])
        _, u = rede.chama("consultarultimasessaofiscal", caixa=2)
        self.assertEqual(codigo(u), "19003")

    def test_duvida_sem_resposta_recebe_o_tempo_esgotado_da_biblioteca(self):
        # The worker dies under the sale and the device cannot be reached
        # (its port gone): past espera_duvida_ms the client gets the
        # library's time-out reply with the sale's own session. The server
        # goes on asking, and keeps the device's word for the recovery query.
        sim = self.satsim("--falha", "atraso", "--atraso", "1500", "--na", "1")
        rede = self.satrede({"espera_duvida_ms": 2000,
                             "dispositivos": [{"porta": 1, "codigo": CODIGO}]})
        a, ra = self.em_segundo_plano(rede.chama, "enviardadosvenda",
                                      {"dados_venda": venda_xml()}, caixa=4)
        self.assertTrue(espera(lambda: "<- #1 " in sim.registro()))
        fora = sim.link + ".fora"
        os.rename(sim.link, fora)
        for pid in filhos(rede.processo.pid):
            os.kill(pid, signal.SIGKILL)
        a.join(60)
        status, j = ra["r"]
        self.assertEqual(status, 200, j)
        campos = j["retorno"].split("|")
        self.assertEqual(campos[1:], ["9999", "Timeout na comunicação com o equipamento."])
        self.assertIn("sessão %s: ainda em dúvida" % campos[0], rede.registro())
        os.rename(fora, sim.link)
        self.assertTrue(espera(lambda: "sessão %s: resolvida" % campos[0] in rede.registro(), 20),
                        rede.registro() + sim.registro())
        _, u = rede.chama("consultarultimasessaofiscal", caixa=4)
        self.assertEqual(u["retorno"].split("|")[:2], [campos[0], "06000"])
        self.assertEqual(self.vendas_no_sat(sim), 1)

    # --- each checkout's last reply ----------------------------------------

    def test_ultima_venda_depois_de_101_outros_comandos(self):
        sim = self.satsim()
        estado = os.path.join(self.dir, "estado")
        rede = self.satrede(estado=estado)
        _, venda = rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, caixa=3)
        self.assertEqual(codigo(venda), "06000")
        for _ in range(101):
            self.assertEqual(codigo(rede.chama("consultarsat", caixa=4)[1]), "08000")
        rede.para()
        rede = self.satrede(estado=estado)
        pedidos = sim.registro().count("<- #")
        _, u = rede.chama("consultarultimasessaofiscal", caixa=3)
        self.assertEqual(u["retorno"], venda["retorno"])
        self.assertEqual(sim.registro().count("<- #"), pedidos)  # the device was not asked
        # the receipt is in its own file; the main state holds numbers only
        self.assertTrue(os.path.exists(os.path.join(estado, "hub_v1.caixa-3.ultima")))
        with open(os.path.join(estado, "hub_v1.json")) as f:
            self.assertNotIn(venda["retorno"].split("|")[6][:40], f.read())

    def test_limites_das_respostas_guardadas(self):
        # (settings, the checkouts whose replies stay after sales from 1, 2, 3)
        casos = [({"ultimas_max_caixas": 2}, {2, 3}),
                 ({"ultimas_max_bytes": 1}, {3})]
        sim = self.satsim()
        for n, (limites, ficam) in enumerate(casos):
            estado = os.path.join(self.dir, "estado%d" % n)
            config = dict(limites, dispositivos=[{"porta": 1, "codigo": CODIGO}])
            rede = self.satrede(config, estado=estado)
            vendas = {}
            for caixa in (1, 2, 3):
                vendas[caixa] = rede.chama("enviardadosvenda", {"dados_venda": venda_xml()},
                                           caixa=caixa)[1]
            guardadas = {c for c in (1, 2, 3)
                         if os.path.exists(os.path.join(estado, "hub_v1.caixa-%d.ultima" % c))}
            self.assertEqual(guardadas, ficam, limites)
            self.assertIn("resposta guardada do caixa 1", rede.registro())
            # one dropped is asked of the device, which still has it
            for caixa in (1, 2, 3):
                _, u = rede.chama("consultarultimasessaofiscal", caixa=caixa)
                self.assertEqual(u["retorno"], vendas[caixa]["retorno"], (limites, caixa))
            rede.para()

    def test_estado_de_antes_carrega(self):
        # A state as the server wrote it before it kept replies: the device
        # is asked for the checkout's last session. Its ranges' edges load:
        # checkout -1 (the status poll), -1 for none, the counter at 0.
        sim = self.satsim()
        estado = os.path.join(self.dir, "estado")
        rede = self.satrede(estado=estado)
        _, venda = rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, caixa=7)
        rede.para()
        os.unlink(os.path.join(estado, "hub_v1.caixa-7.ultima"))
        with open(os.path.join(estado, "hub_v1.json")) as f:
            antigo = json.load(f)
        antigo["caixas"]["-1"] = {"ultima": -1, "duvida": -1}
        antigo["donos"].append([5, -1])
        with open(os.path.join(estado, "hub_v1.json"), "w") as f:
            json.dump(antigo, f)
        rede = self.satrede(estado=estado)
        _, u = rede.chama("consultarultimasessaofiscal", caixa=7)
        self.assertEqual(u["retorno"], venda["retorno"])
        self.assertIn("|ConsultarNumeroSessao|", sim.registro())
        rede.para()
        # a fresh state's counter of 0 loads too
        with open(os.path.join(estado, "hub_v1.json"), "w") as f:
            json.dump({"ultima_sessao": 0, "caixas": {}, "donos": []}, f)
        rede = self.satrede(estado=estado)
        self.assertEqual(codigo(rede.chama("consultarsat")[1]), "08000")

    def test_estado_fora_das_faixas_nao_inicia(self):
        self.satsim()
        estado = os.path.join(self.dir, "estado")
        os.makedirs(estado)
        ruins = [{"ultima_sessao": 1000000, "caixas": {}, "donos": []},
                 {"ultima_sessao": -1, "caixas": {}, "donos": []},
                 {"ultima_sessao": 5, "caixas": {"1000": {"ultima": -1, "duvida": -1}}, "donos": []},
                 {"ultima_sessao": 5, "caixas": {"-2": {"ultima": -1, "duvida": -1}}, "donos": []},
                 {"ultima_sessao": 5, "caixas": {"1": {"ultima": -2, "duvida": -1}}, "donos": []},
                 {"ultima_sessao": 5, "caixas": {"1": {"ultima": 1, "duvida": 1000000}}, "donos": []},
                 {"ultima_sessao": 5, "caixas": {}, "donos": [[5, 1000]]}]
        for ruim in ruins:
            with open(os.path.join(estado, "hub_v1.json"), "w") as f:
                json.dump(ruim, f)
            config = os.path.join(self.dir, "c.json")
            with open(config, "w") as f:
                json.dump({"escuta": "127.0.0.1:0", "estado": estado,
                           "dispositivos": [{"porta": 1, "codigo": CODIGO}]}, f)
            r = subprocess.run([SATREDE, "--config", config], capture_output=True, text=True,
                               timeout=30, env=dict(os.environ, SATQELMO_DEV_DIR=self.dir))
            self.assertEqual(r.returncode, 1, ruim)
            self.assertIn("fora de", r.stderr, ruim)

    # --- retries and identical sales ---------------------------------------

    def test_repeticao_depois_do_tempo_do_cliente_junta_se_a_venda(self):
        # Checkout 12 gives up after 1 s and posts the same sale again: it
        # gets that sale's reply, and the device sees one sale.
        sim = self.satsim("--falha", "atraso", "--atraso", "3000", "--na", "1")
        rede = self.satrede()
        pedido = corpo({"numero_caixa": 12, "dados_venda": venda_xml()})
        with self.assertRaises(OSError):
            rede.pede("POST", "/hub/v1/enviardadosvenda", pedido, tempo=1)
        time.sleep(0.2)  # the server sees the first client go
        status, _, texto = rede.pede("POST", "/hub/v1/enviardadosvenda", pedido)
        self.assertEqual(status, 200, texto)
        self.assertEqual(codigo(json.loads(texto)), "06000")
        self.assertIn("repetido junto ao pedido anterior", rede.registro())
        self.assertEqual(self.vendas_no_sat(sim), 1)
        # once answered, the same sale again is a new one
        status, _, texto = rede.pede("POST", "/hub/v1/enviardadosvenda", pedido)
        self.assertEqual(codigo(json.loads(texto)), "06000")
        self.assertEqual(self.vendas_no_sat(sim), 2)

    def test_vendas_iguais_sao_vendidas_duas_vezes(self):
        # Two terminals sharing a checkout number, both still connected, and
        # the same sale twice in a row: every one is sold.
        sim = self.satsim("--falha", "atraso", "--atraso", "1000", "--na", "1")
        rede = self.satrede()
        campos = {"dados_venda": venda_xml()}
        fios = [self.em_segundo_plano(rede.chama, "enviardadosvenda", campos, caixa=12)
                for _ in range(2)]
        for t, _ in fios:
            t.join(60)
        sessoes = set()
        for _, r in fios:
            status, j = r["r"]
            self.assertEqual((status, codigo(j)), (200, "06000"), j)
            sessoes.add(sessao(j))
        for _ in range(2):
            _, j = rede.chama("enviardadosvenda", campos, caixa=12)
            self.assertEqual(codigo(j), "06000", j)
            sessoes.add(sessao(j))
        self.assertEqual(len(sessoes), 4)
        self.assertEqual(self.vendas_no_sat(sim), 4)
        self.assertNotIn("repetido", rede.registro())

    # --- tokens and cancellations ------------------------------------------

    def test_token_cancela_so_a_venda_do_seu_caixa(self):
        sim = self.satsim()
        rede = self.satrede({
            "admin": {"usuario": "gerente", "senha_hash": hash_de("--hash-senha", SENHA)},
            "dispositivos": [{"porta": 1, "codigo": CODIGO, "caixas": {
                "1": {"token_hash": hash_de("--hash-token", TOKEN_1)},
                "2": {"token_hash": hash_de("--hash-token", TOKEN_2)}}}]})
        _, venda = rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, caixa=1,
                              cabecalhos=bearer(TOKEN_1))
        self.assertEqual(codigo(venda), "06000")
        chave = venda["retorno"].split("|")[8]
        cancela = {"chave_cfe": chave, "dados_cancelamento": cancelamento_xml(chave)}
        # checkout 2's token, on checkout 2, cannot cancel checkout 1's sale
        pedidos = sim.registro().count("<- #")
        status, j = rede.chama("cancelarultimavenda", cancela, caixa=2, cabecalhos=bearer(TOKEN_2))
        self.assertEqual(status, 403, j)
        self.assertEqual(sim.registro().count("<- #"), pedidos)
        # a refused sale of checkout 1 leaves its authorised one cancellable
        _, recusada = rede.chama("enviardadosvenda", {"dados_venda": b"<CFe/>"}, caixa=1,
                                 cabecalhos=bearer(TOKEN_1))
        self.assertTrue(codigo(recusada).startswith("06"), recusada)
        self.assertNotEqual(codigo(recusada), "06000")
        status, j = rede.chama("cancelarultimavenda", cancela, caixa=1,
                               cabecalhos=bearer(TOKEN_1))
        self.assertEqual((status, codigo(j)), (200, "07000"), j)
        # cancelled: the key is no longer the checkout's to cancel
        status, j = rede.chama("cancelarultimavenda", cancela, caixa=1,
                               cabecalhos=bearer(TOKEN_1))
        self.assertEqual(status, 403, j)

        # the administrator cancels another checkout's sale; that checkout's
        # record shows the cancellation
        _, venda = rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, caixa=2,
                              cabecalhos=bearer(TOKEN_2))
        chave = venda["retorno"].split("|")[8]
        status, j = rede.chama("cancelarultimavenda", {
            "chave_cfe": chave, "dados_cancelamento": cancelamento_xml(chave)}, caixa=9,
            cabecalhos=basic("gerente", SENHA))
        self.assertEqual((status, codigo(j)), (200, "07000"), j)
        _, u = rede.chama("consultarultimasessaofiscal", caixa=2, cabecalhos=bearer(TOKEN_2))
        self.assertEqual(u["retorno"], j["retorno"])

    # --- one owner of the state --------------------------------------------

    def test_orfao_segura_o_estado_ate_acabar(self):
        # The front end is killed outright while its worker is under a slow
        # sale, and started again at once: the new worker waits for the
        # orphan, so the counter never goes back.
        sim = self.satsim("--falha", "atraso", "--atraso", "2500", "--na", "1")
        estado = os.path.join(self.dir, "estado")
        rede = self.satrede(estado=estado)
        orfaos = filhos(rede.processo.pid)
        a, ra = self.em_segundo_plano(rede.chama, "enviardadosvenda",
                                      {"dados_venda": venda_xml()}, caixa=1)
        self.assertTrue(espera(lambda: "<- #1 " in sim.registro()))
        rede.processo.kill()
        rede.processo.wait(10)
        a.join(30)
        nova = self.satrede(estado=estado)
        self.assertIn("aguardando o processo %d" % orfaos[0], nova.registro())
        sessoes = [int(sessao(nova.chama("consultarsat")[1])) for _ in range(2)]
        _, u = nova.chama("consultarultimasessaofiscal", caixa=1)
        self.assertEqual(codigo(u), "06000")
        self.assertGreater(min(sessoes), int(sessao(u)))
        with open(os.path.join(estado, "hub_v1.json")) as f:
            self.assertGreaterEqual(json.load(f)["ultima_sessao"], max(sessoes))
        # a second server on the same state waits, then refuses, naming it
        config = os.path.join(self.dir, "c.json")
        with open(config, "w") as f:
            json.dump({"escuta": "127.0.0.1:0", "estado": estado, "espera_trava_ms": 300,
                       "dispositivos": [{"porta": 1, "codigo": CODIGO}]}, f)
        r = subprocess.run([SATREDE, "--config", config], capture_output=True, text=True,
                           timeout=30, env=dict(os.environ, SATQELMO_DEV_DIR=self.dir))
        self.assertEqual(r.returncode, 1)
        self.assertIn("em uso pelo processo %d" % nova.processo.pid, r.stderr)

    def test_temporarios_velhos_sao_removidos(self):
        self.satsim()
        estado = os.path.join(self.dir, "estado")
        os.makedirs(estado)
        vitima = os.path.join(self.dir, "vitima")
        with open(vitima, "w") as f:
            f.write("intacto")
        velhos = ["hub_v1.json.novo", "hub_v1.json.novo-99999-1", "hub_v1.caixa-3.ultima.novo-1-2"]
        for nome in velhos:
            os.symlink(vitima, os.path.join(estado, nome))
        outro = os.path.join(estado, "outro.json.novo-1-1")
        open(outro, "w").close()
        rede = self.satrede(estado=estado)
        self.assertEqual(codigo(rede.chama("enviardadosvenda", {"dados_venda": venda_xml()},
                                           caixa=3)[1]), "06000")
        for nome in velhos:
            self.assertFalse(os.path.lexists(os.path.join(estado, nome)), nome)
        self.assertTrue(os.path.exists(outro))  # another device's
        with open(vitima) as f:
            self.assertEqual(f.read(), "intacto")
        self.assertEqual([n for n in os.listdir(estado) if ".novo" in n], ["outro.json.novo-1-1"])


if __name__ == "__main__":
    import unittest
    unittest.main()
