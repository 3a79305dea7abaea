"""Twenty checkouts at once on one device: each gets its own replies, the
sessions never repeat, and the device never has two commands at once."""

import json
import re
import threading
import unittest

from ambiente import CODIGO, Caso, bearer, cpf_valido, espera, hash_de, venda_xml


class VinteCaixas(Caso):
    def test_vinte_clientes_misturando_vendas_e_consultas(self):
        sim = self.satsim()
        rede = self.satrede()
        resultados = {}
        falhas = []

        def caixa(n):
            try:
                cpf = cpf_valido(100000000 + n)
                replies = []
                _, v = rede.chama("enviardadosvenda", {"dados_venda": venda_xml(cpf)}, caixa=n)
                replies.append(v)
                _, c = rede.chama("consultarsat", caixa=n)
                replies.append(c)
                sessao = v["retorno"].split("|")[0]
                _, q = rede.chama("consultarnumerosessao", {"numero_sessao": sessao}, caixa=n)
                replies.append(q)
                _, u = rede.chama("consultarultimasessaofiscal", caixa=n)
                replies.append(u)
                resultados[n] = (cpf, replies)
            except Exception as e:  # reported below, on the main thread
                falhas.append(repr(e))

        fios = [threading.Thread(target=caixa, args=(n,)) for n in range(1, 21)]
        for f in fios:
            f.start()
        for f in fios:
            f.join(120)
        self.assertEqual(falhas, [])
        self.assertEqual(len(resultados), 20)
        sessoes = []
        for n, (cpf, (v, c, q, u)) in resultados.items():
            campos = v["retorno"].split("|")
            self.assertEqual(campos[1], "06000", v)
            self.assertEqual(campos[10], cpf)  # its own buyer's sale
            self.assertEqual(c["retorno"].split("|")[1], "08000")
            self.assertEqual(q["retorno"], v["retorno"])
            self.assertEqual(u["retorno"], v["retorno"])
            sessoes += [v["retorno"].split("|")[0], c["retorno"].split("|")[0]]
        self.assertEqual(len(sessoes), len(set(sessoes)))

        # The device's log: each request answered before the next one came
        # (the last fiscal session is answered from the server's kept reply).
        linhas = [l for l in sim.registro().splitlines() if re.match(r"satsim: (<-|->) #", l)]
        self.assertGreaterEqual(len(linhas), 120)
        for i, linha in enumerate(linhas):
            numero = int(re.match(r"satsim: (?:<-|->) #(\d+)", linha).group(1))
            self.assertEqual(numero, i // 2 + 1, linha)
            self.assertIn("<- #" if i % 2 == 0 else "-> #", linha)
        self.assertNotIn("checksum errado", sim.registro())
        pedidos = [re.search(r": (\d{6})\|", l) for l in linhas if "<- #" in l]
        numeros = [p.group(1) for p in pedidos if p]
        self.assertEqual(len(numeros), len(set(numeros)))


class CaixasEmTurnos(Caso):
    """A burst from checkout 1, then one command each from 2 and 3: the
    device serves them in turn, not in arrival order. The device's first
    command is slow, so the whole burst is queued behind it."""

    def rajada(self, config, cabecalho):
        self.satsim("--falha", "atraso", "--atraso", "5000", "--na", "1")
        rede = self.satrede(config)
        saude = cabecalho(0)

        def fila():
            return json.loads(rede.pede("GET", "/hub/v1/saude", cabecalhos=saude)[2])["fila"]

        respostas = []

        def pede(caixa):
            fio = threading.Thread(target=lambda: respostas.append(rede.chama(
                "extrairlogs", caixa=caixa, cabecalhos=cabecalho(caixa))[0]))
            fio.start()
            return fio

        fios = [pede(1)]
        self.assertTrue(espera(lambda: fila() == 1))
        fios += [pede(1) for _ in range(7)]
        self.assertTrue(espera(lambda: fila() == 8))
        for caixa, n in ((2, 9), (3, 10)):
            fios.append(pede(caixa))
            self.assertTrue(espera(lambda: fila() == n))
        for f in fios:
            f.join(120)
        self.assertEqual(respostas, [200] * 10)
        # The device's order, from the command log (one line per command,
        # as each ends). At most the commands handed to the worker (one or
        # two, by the window) and one turn of checkout 1 before 2 and 3.
        ordem = [int(re.search(r" caixa=(\d+) ", l).group(1))
                 for l in rede.registro().splitlines() if " funcao=" in l]
        antes = ordem.index(2)
        self.assertLessEqual(antes, 3, ordem)
        self.assertEqual(ordem, [1] * antes + [2, 3] + [1] * (8 - antes))

    def test_sem_tokens_por_numero_caixa(self):
        self.rajada({"dispositivos": [{"porta": 1, "codigo": CODIGO}]}, lambda caixa: None)

    def test_com_tokens_por_caixa_autenticado(self):
        tokens = {n: "token-do-caixa-%d-0123456789" % n for n in (1, 2, 3)}
        self.rajada({"saude": {"token_hash": hash_de("--hash-token", "t-saude")},
                     "dispositivos": [{"porta": 1, "codigo": CODIGO, "caixas": {
                         str(n): {"token_hash": hash_de("--hash-token", t)}
                         for n, t in tokens.items()}}]},
                    lambda caixa: bearer(tokens[caixa] if caixa else "t-saude"))


if __name__ == "__main__":
    unittest.main()
