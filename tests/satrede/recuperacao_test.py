"""Nothing lost: a device unplugged and plugged back, a restart of the
server, a sale whose reply came late, a client that waited too long, a new
activation code kept across a restart."""

import json
import os
import signal
import threading
import time
import unittest

from ambiente import CODIGO, Caso, basic, espera, hash_de, venda_xml


def filhos(pid):
    saida = []
    for nome in os.listdir("/proc"):
        if nome.isdigit():
            try:
                with open("/proc/%s/stat" % nome) as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        saida.append(int(nome))
            except OSError:
                pass
    return saida


class Recuperacao(Caso):
    def test_dispositivo_desligado_e_religado(self):
        estado = os.path.join(self.dir, "sat.estado")
        sim = self.satsim("--estado-arquivo", estado)
        rede = self.satrede()
        self.assertEqual(rede.chama("consultarsat")[1]["retorno"].split("|")[1], "08000")
        sim.para()
        status, j = rede.chama("consultarsat")
        self.assertEqual(status, 200)
        self.assertEqual(j["retorno"].split("|")[1], "9999")
        _, r, texto = rede.pede("GET", "/hub/v1/saude")
        import json
        self.assertFalse(json.loads(texto)["ativo"])
        # The status page names the library's own message for the failure.
        status, j = rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, caixa=5)
        campos = j["retorno"].split("|")
        self.assertEqual(campos[1], "9999")
        painel = json.loads(rede.pede("GET", "/painel.json")[2])
        ultima = [c for c in painel["dispositivos"][0]["caixas"] if c["caixa"] == 5][0]["ultima"]
        self.assertEqual((ultima["codigo"], ultima["mensagem"]), ("9999", campos[2]))
        self.satsim("--estado-arquivo", estado)
        respostas = []
        for _ in range(5):
            respostas.append(rede.chama("consultarsat")[1]["retorno"].split("|")[1])
            if respostas[-1] == "08000":
                break
        self.assertEqual(respostas[-1], "08000", respostas)
        _, r, texto = rede.pede("GET", "/hub/v1/saude")
        self.assertTrue(json.loads(texto)["ativo"])

    def test_reinicio_nunca_repete_sessao(self):
        self.satsim()
        estado = os.path.join(self.dir, "estado")
        sessoes = []
        for sinal in (signal.SIGTERM, signal.SIGKILL, signal.SIGTERM):
            rede = self.satrede(estado=estado)
            for _ in range(4):
                sessoes.append(rede.chama("consultarsat")[1]["retorno"].split("|")[0])
            trabalhadores = filhos(rede.processo.pid)
            rede.para(sinal)
            # the worker goes when its front end does, and frees the port
            self.assertTrue(espera(lambda: all(not os.path.exists("/proc/%d" % p) or
                                               open("/proc/%d/stat" % p).read().split()[2] == "Z"
                                               for p in trabalhadores)))
        self.assertEqual(len(sessoes), len(set(sessoes)))
        self.assertEqual(sessoes, sorted(sessoes))

    def test_venda_atrasada_recebe_a_resposta_guardada(self):
        # The sale's reply comes after the library's limit; meanwhile a
        # query waits past its bound and is refused untouched.
        sim = self.satsim("--falha", "atraso", "--atraso", "9500", "--na", "1")
        rede = self.satrede({"espera_fila_ms": 0,
                             "dispositivos": [{"porta": 1, "codigo": CODIGO}]})
        venda = {}

        def vende():
            venda["r"] = rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, caixa=1)

        t = threading.Thread(target=vende)
        t.start()
        time.sleep(0.5)
        status, r, texto = rede.pede("POST", "/hub/v1/consultarsat", "numero_caixa=2")
        self.assertEqual(status, 503, texto)
        self.assertTrue(r.getheader("Retry-After").isdigit())
        self.assertTrue(t.is_alive())  # refused at its bound, not after the sale
        t.join(60)
        status, j = venda["r"]
        self.assertEqual(status, 200)
        campos = j["retorno"].split("|")
        self.assertEqual(campos[1], "06000", j)
        self.assertEqual(len(campos), 12)
        registro = sim.registro()
        self.assertNotIn("ConsultarSAT", registro)  # the refused query never went
        self.assertIn("ConsultarNumeroSessao", registro)
        # the checkout's recovery call gives the same sale
        _, u = rede.chama("consultarultimasessaofiscal", caixa=1)
        self.assertEqual(u["retorno"], j["retorno"])
        self.assertIn("funcao=EnviarDadosVenda sessao=%s resultado=06000" % campos[0],
                      rede.registro())

    def test_parada_deixa_a_venda_em_curso_responder(self):
        self.satsim("--falha", "atraso", "--atraso", "1500", "--na", "1")
        rede = self.satrede()
        venda = {}
        t = threading.Thread(target=lambda: venda.update(
            r=rede.chama("enviardadosvenda", {"dados_venda": venda_xml()})))
        t.start()
        self.assertTrue(espera(lambda: json.loads(rede.pede("GET", "/hub/v1/saude")[2])["fila"] == 1))
        rede.processo.send_signal(signal.SIGTERM)
        t.join(30)
        self.assertEqual(venda["r"][0], 200)
        self.assertEqual(venda["r"][1]["retorno"].split("|")[1], "06000")
        self.assertEqual(rede.processo.wait(15), 0)

    def test_trabalhador_que_para_e_iniciado_de_novo(self):
        self.satsim()
        rede = self.satrede()
        antes = rede.chama("consultarsat")[1]["retorno"].split("|")[0]
        for pid in filhos(rede.processo.pid):
            os.kill(pid, signal.SIGKILL)
        respostas = []
        for _ in range(20):
            status, j = rede.chama("consultarsat")
            respostas.append(status)
            if status == 200:
                break
            time.sleep(0.2)
        self.assertEqual(respostas[-1], 200, respostas)
        self.assertEqual(j["retorno"].split("|")[1], "08000")
        self.assertGreater(j["retorno"].split("|")[0], antes)
        self.assertIn("reiniciando", rede.registro())

    def test_sem_gravar_o_estado_nada_e_enviado(self):
        sim = self.satsim()
        estado = os.path.join(self.dir, "estado")
        rede = self.satrede(estado=estado)
        self.assertEqual(rede.chama("consultarsat")[0], 200)
        arquivo = os.path.join(estado, "hub_v1.json")
        os.unlink(arquivo)
        os.makedirs(os.path.join(arquivo, "ocupado"))  # a rename cannot replace it
        # a sale is written down in doubt before it goes: refused untouched
        pedidos = sim.registro().count("<- #")
        status, j = rede.chama("enviardadosvenda", {"dados_venda": venda_xml()})
        self.assertEqual(status, 503, j)
        self.assertIn("estado", j["erro"])
        self.assertEqual(sim.registro().count("<- #"), pedidos)
        # and so is any command once the reserved sessions (a block of
        # 1000) are used up
        for _ in range(1100):
            status, j = rede.chama("consultarsat")
            if status == 503:
                break
        self.assertEqual(status, 503, j)
        pedidos = sim.registro().count("<- #")
        self.assertEqual(rede.chama("consultarsat")[0], 503)
        self.assertEqual(sim.registro().count("<- #"), pedidos)
        os.rmdir(os.path.join(arquivo, "ocupado"))
        os.rmdir(arquivo)
        self.assertEqual(rede.chama("consultarsat")[1]["retorno"].split("|")[1], "08000")

    def test_troca_com_o_codigo_de_emergencia(self):
        self.satsim("--codigo-emergencia", "EMERG123")
        rede = self.satrede(None, "--admin-aberto")
        _, j = rede.chama("trocarcodigodeativacao", {"novo_codigo_ativacao": "33334444",
                                                     "opcao": 2, "codigo_emergencia": "errado"})
        self.assertNotEqual(j["retorno"].split("|")[1], "18000")
        _, j = rede.chama("consultarstatusoperacional")  # the old code still counts
        self.assertEqual(j["retorno"].split("|")[1], "10000")
        _, j = rede.chama("trocarcodigodeativacao", {"novo_codigo_ativacao": "33334444",
                                                     "opcao": 2, "codigo_emergencia": "EMERG123"})
        self.assertEqual(j["retorno"].split("|")[1], "18000")
        _, j = rede.chama("consultarstatusoperacional")
        self.assertEqual(j["retorno"].split("|")[1], "10000")
        self.assertNotIn("EMERG123", rede.registro())
        self.assertNotIn("33334444", rede.registro())

    def test_codigo_novo_vale_depois_de_reiniciar(self):
        self.satsim()
        estado = os.path.join(self.dir, "estado")
        rede = self.satrede(None, "--admin-aberto", estado=estado)
        _, j = rede.chama("trocarcodigodeativacao", {"novo_codigo_ativacao": "11112222",
                                                     "opcao": 1})
        self.assertEqual(j["retorno"].split("|")[1], "18000")
        rede.para()
        # started again with the old code: the state's new one counts
        rede = self.satrede(None, estado=estado)
        _, j = rede.chama("consultarstatusoperacional")
        self.assertEqual(j["retorno"].split("|")[1], "10000")

    def test_codigo_novo_gravado_antes_de_ir_ao_sat(self):
        # The device takes the new code but answers late; the server dies
        # whole before the answer. Started again with the old code, it
        # finds which code the device takes.
        sim = self.satsim("--falha", "atraso", "--atraso", "2000", "--na", "2")
        estado = os.path.join(self.dir, "estado")
        rede = self.satrede(None, "--admin-aberto", estado=estado)
        self.assertEqual(rede.chama("consultarsat")[1]["retorno"].split("|")[1], "08000")
        troca = threading.Thread(target=lambda: self.assertRaises(
            Exception, rede.chama, "trocarcodigodeativacao",
            {"novo_codigo_ativacao": "55556666", "opcao": 1}))
        troca.start()
        self.assertTrue(espera(lambda: sim.registro().count("<- #") == 2))
        for pid in filhos(rede.processo.pid) + [rede.processo.pid]:
            os.kill(pid, signal.SIGKILL)
        rede.processo.wait(10)
        troca.join(10)
        time.sleep(2.5)  # the late answer goes to nobody
        rede = self.satrede(None, estado=estado)
        _, j = rede.chama("consultarstatusoperacional")
        self.assertEqual(j["retorno"].split("|")[1], "10000", j)
        self.assertNotIn("55556666", rede.registro())


if __name__ == "__main__":
    unittest.main()
