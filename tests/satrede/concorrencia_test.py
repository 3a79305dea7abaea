"""Twenty checkouts at once on one device: each gets its own replies, the
sessions never repeat, and the device never has two commands at once."""

import re
import threading
import unittest

from ambiente import Caso, cpf_valido, venda_xml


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


if __name__ == "__main__":
    unittest.main()
