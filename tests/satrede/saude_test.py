"""Health and metrics, the idle status poll, and two devices on one host,
each found by its serial number through the port map."""

import json
import os
import re
import threading
import time
import unittest

import yaml

from prometheus_client.parser import text_string_to_metric_families

from ambiente import CODIGO, RAIZ, Caso, basic, bearer, espera, hash_de, venda_xml


class Saude(Caso):
    def test_metricas_e_saude(self):
        self.satsim()
        rede = self.satrede({"intervalo_status_ms": 200,
                             "dispositivos": [{"porta": 1, "codigo": CODIGO}]})
        rede.chama("consultarsat")
        rede.chama("enviardadosvenda", {"dados_venda": venda_xml()})
        rede.chama("consultarnumerosessao", {"numero_sessao": "999"})

        def familias():
            _, r, texto = rede.pede("GET", "/metrics")
            self.assertTrue(r.getheader("Content-Type").startswith("text/plain; version=0.0.4"))
            return {f.name: f for f in text_string_to_metric_families(texto.decode("utf-8"))}

        # idle: the status is asked again and again, queued like a command
        def status_vezes():
            f = familias()["satrede_comandos"]
            return sum(s.value for s in f.samples
                       if s.labels.get("funcao") == "ConsultarStatusOperacional")
        self.assertTrue(espera(lambda: status_vezes() >= 3, 15))

        f = familias()
        comandos = {(s.labels["funcao"], s.labels["codigo"]): s.value
                    for s in f["satrede_comandos"].samples}
        self.assertEqual(comandos[("ConsultarSAT", "08000")], 1)
        self.assertEqual(comandos[("EnviarDadosVenda", "06000")], 1)
        self.assertEqual(f["satrede_duracao_segundos"].type, "histogram")
        self.assertEqual(f["satrede_espera_fila_segundos"].type, "histogram")
        contagem = [s.value for s in f["satrede_duracao_segundos"].samples
                    if s.name.endswith("_count")][0]
        self.assertGreaterEqual(contagem, 5)
        self.assertEqual(f["satrede_dispositivo_ativo"].samples[0].value, 1)
        self.assertEqual(f["satrede_dispositivo_ativo"].samples[0].labels["serie"], "900004019")
        self.assertGreater(f["satrede_certificado_dias"].samples[0].value, 30)

        _, r, texto = rede.pede("GET", "/hub/v1/saude")
        self.assertEqual(r.getheader("Content-Type"), "application/json; charset=utf-8")
        s = json.loads(texto)
        self.assertEqual(s["serie"], "900004019")
        self.assertEqual(s["porta"], "COM1")
        self.assertTrue(s["ativo"])
        self.assertIn(s["ultima_resposta"]["codigo"], ("10000", "11003"))
        self.assertIsInstance(s["fila"], int)
        st = s["status"]
        for campo in ("memoria_total", "memoria_usada", "certificado_vencimento",
                      "ultima_transmissao"):
            self.assertTrue(st[campo], campo)
        self.assertLessEqual(abs(st["diferenca_relogio_s"]), 5)
        self.assertGreater(st["certificado_dias"], 30)


class MetricasDaCadeia(Caso):
    """The series a chain alerts on, from satsim set 9 days without SEFAZ,
    with its memory at 3.5 of 4 GB and its clock 10 minutes ahead, and a
    checkout whose sale the device refuses."""

    def test_status_e_caixas(self):
        self.satsim("--dias-sem-sefaz", "9", "--memoria-usada", "3,5 GB",
                    "--desvio-relogio", "600", "--recusa", "EnviarDadosVenda=06098,1")
        rede = self.satrede({"dispositivos": [{"porta": 1, "codigo": CODIGO}]})
        antes = time.time()
        rede.chama("consultarstatusoperacional")
        for _ in range(2):
            rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, caixa=3)
        rede.chama("consultarsat", caixa=4)  # no sale: no fiscal series
        _, _, texto = rede.pede("GET", "/metrics")
        valores = {}
        for f in text_string_to_metric_families(texto.decode("utf-8")):
            for s in f.samples:
                chave = tuple(sorted((k, v) for k, v in s.labels.items() if k != "base"))
                valores[(s.name,) + chave] = s.value
        idade = valores[("satrede_sefaz_comunicacao_idade_segundos",)]
        self.assertGreaterEqual(idade, 9 * 86400)
        self.assertLess(idade, 9 * 86400 + 60)
        self.assertAlmostEqual(valores[("satrede_memoria_uso_razao",)], 0.875)
        self.assertLessEqual(abs(valores[("satrede_relogio_diferenca_segundos",)] - 600), 5)
        self.assertEqual(valores[("satrede_bloqueado",)], 0)
        self.assertEqual(valores[("satrede_estado_operacao",)], 0)
        quando = valores[("satrede_status_ultimo_sucesso_timestamp_seconds",)]
        self.assertTrue(antes - 2 <= quando <= time.time() + 2, quando)
        venda = (("caixa", "3"), ("funcao", "EnviarDadosVenda"))
        self.assertEqual(valores[("satrede_caixa_falhas_total",) + venda], 0)
        self.assertEqual(valores[("satrede_caixa_recusas_total", ("caixa", "3"),
                                  ("codigo", "06098"), ("funcao", "EnviarDadosVenda"))], 1)
        self.assertFalse([k for k in valores if ("caixa", "4") in k])


class QuemVeASaude(Caso):
    """Health and metrics: open with nothing configured (above), closed to all
    but the status and the administrator's credentials once any credential
    is configured, open again with saude_aberta."""

    def codigos(self, rede, cabecalho):
        return [rede.pede("GET", caminho, cabecalhos=cabecalho)[0]
                for caminho in ("/hub/v1/saude", "/metrics")]

    def test_com_credenciais(self):
        self.satsim()
        caixa = {"1": {"token_hash": hash_de("--hash-token", "token-caixa-1")}}
        rede = self.satrede({
            "admin": {"usuario": "gerente", "senha_hash": hash_de("--hash-senha", "s-admin"),
                      "token_hash": hash_de("--hash-token", "t-admin")},
            "saude": {"usuario": "prometheus", "senha_hash": hash_de("--hash-senha", "s-saude"),
                      "token_hash": hash_de("--hash-token", "t-saude")},
            "dispositivos": [{"porta": 1, "codigo": CODIGO, "caixas": caixa}]})
        casos = [(None, 401), (bearer("token-caixa-1"), 401), (bearer("inventado"), 401),
                 (basic("prometheus", "s-admin"), 401), (basic("gerente", "s-saude"), 401),
                 (bearer("t-saude"), 200), (basic("prometheus", "s-saude"), 200),
                 (bearer("t-admin"), 200), (basic("gerente", "s-admin"), 200)]
        for cabecalho, esperado in casos:
            self.assertEqual(self.codigos(rede, cabecalho), [esperado] * 2, cabecalho)
        status, r, texto = rede.pede("GET", "/metrics")
        self.assertIn("Bearer", r.getheader("WWW-Authenticate"))
        self.assertNotIn(b"satrede_", texto)
        # The status credential reads health only: no command.
        self.assertEqual(rede.chama("consultarsat", cabecalhos=bearer("t-saude"))[0], 401)
        self.assertEqual(rede.chama("bloquearsat", cabecalhos=basic("prometheus", "s-saude"))[0],
                         401)

    def test_so_tokens_de_caixa_e_saude_aberta(self):
        self.satsim()
        dispositivos = [{"porta": 1, "codigo": CODIGO, "caixas": {
            "1": {"token_hash": hash_de("--hash-token", "token-caixa-1")}}}]
        rede = self.satrede({"dispositivos": dispositivos})
        self.assertEqual(self.codigos(rede, None), [401, 401])
        self.assertEqual(self.codigos(rede, bearer("token-caixa-1")), [401, 401])
        rede.para()
        aberta = self.satrede({"saude_aberta": True, "dispositivos": dispositivos})
        self.assertEqual(self.codigos(aberta, None), [200, 200])


class DoisDispositivos(Caso):
    def test_cada_um_serve_os_seus_caixas(self):
        arvore = os.path.join(self.dir, "sys")
        # the second device answers slowly from its fourth request on
        self.satsim("--sysfs", arvore, "--serie", "900004019", "--serie", "900004020",
                    "--falha", "atraso", "--atraso", "5000", "--desde", "4", link=None)
        self.assertTrue(espera(lambda: os.path.lexists(os.path.join(arvore, "dev", "ttyACM1"))))
        rede = self.satrede(
            {"dispositivos": [{"base": "/hub/v1", "serie": "900004020", "codigo": CODIGO},
                              {"base": "/loja/sat2", "serie": "900004019", "codigo": CODIGO}]},
            env={"SATQELMO_SYSFS_ROOT": arvore,
                 "SATQELMO_DEV_DIR": os.path.join(arvore, "dev")})
        for base, serie in (("/hub/v1", "900004020"), ("/loja/sat2", "900004019")):
            _, j = rede.chama("consultarstatusoperacional", base=base)
            self.assertEqual(j["retorno"].split("|")[5], serie)
            _, r, texto = rede.pede("GET", base + "/saude")
            self.assertEqual(json.loads(texto)["serie"], serie)
            _, v = rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, base=base, caixa=1)
            self.assertEqual(v["retorno"].split("|")[1], "06000")
            _, u = rede.chama("consultarultimasessaofiscal", base=base, caixa=1)
            self.assertEqual(u["retorno"], v["retorno"])
        # one device's slow command does not hold the other's queue
        lento = {}
        t = threading.Thread(target=lambda: lento.update(
            r=rede.chama("consultarnumerosessao", {"numero_sessao": "1"}, base="/hub/v1")))
        t.start()
        self.assertTrue(espera(lambda: json.loads(rede.pede("GET", "/hub/v1/saude")[2])["fila"] == 1))
        _, j = rede.chama("consultarsat", base="/loja/sat2")
        self.assertNotIn("r", lento)  # answered while the other is still busy
        t.join(30)
        self.assertEqual(lento["r"][0], 200)
        self.assertEqual(j["retorno"].split("|")[1], "08000")


# The names a PromQL expression reads: what is left once quoted texts,
# label matchers, groupings, ranges and numbers are taken out, less the
# language's own words.
PROMQL = {"sum", "rate", "increase", "histogram_quantile", "time", "abs", "by",
          "label_values", "on", "without", "humanizePercentage"}


def metricas_de(expr):
    expr = re.sub(r"label_values\((.*),\s*\w+\)", r"\1", expr)
    expr = re.sub(r'"[^"]*"', "", expr)
    expr = re.sub(r"\{[^}]*\}", "", expr)
    expr = re.sub(r"\b(by|without|on)\s*\([^)]*\)", "", expr)
    expr = re.sub(r"\[[^\]]*\]", "", expr)
    nomes = set(re.findall(r"[A-Za-z_:][A-Za-z0-9_:]*", expr))
    return {n for n in nomes if n not in PROMQL and not re.fullmatch(r"\d+[smhd]?", n)}


class PainelERegras(Caso):
    """The Grafana dashboard parses, and it and the alert rules read only
    series that satrede exposes (besides Prometheus's own `up`)."""

    def test_consultas_nomeiam_so_o_que_o_satrede_expoe(self):
        self.satsim("--recusa", "EnviarDadosVenda=06098,1")
        rede = self.satrede({"dispositivos": [{"porta": 1, "codigo": CODIGO}]})
        rede.chama("consultarstatusoperacional")
        rede.chama("enviardadosvenda", {"dados_venda": venda_xml()})
        rede.chama("enviardadosvenda", {"dados_venda": venda_xml()})
        _, _, texto = rede.pede("GET", "/metrics")
        expostas = {"up"}
        for f in text_string_to_metric_families(texto.decode("utf-8")):
            expostas.add(f.name)
            for s in f.samples:
                expostas.add(s.name)
        for nome in ("satrede_caixa_recusas_total", "satrede_caixa_falhas_total",
                     "satrede_sefaz_comunicacao_idade_segundos",
                     "satrede_memoria_uso_razao", "satrede_bloqueado",
                     "satrede_status_ultimo_sucesso_timestamp_seconds"):
            self.assertIn(nome, expostas)

        with open(os.path.join(RAIZ, "packaging", "grafana", "satrede.json"), encoding="utf-8") as f:
            painel = json.load(f)
        consultas = [a["expr"] for p in painel["panels"] for a in p["targets"]]
        consultas += [v["definition"] for v in painel["templating"]["list"]]
        with open(os.path.join(RAIZ, "packaging", "prometheus", "satrede-alertas.yml"),
                  encoding="utf-8") as f:
            regras = yaml.safe_load(f)
        alertas = [r["expr"] for g in regras["groups"] for r in g["rules"]]
        self.assertGreaterEqual(len(alertas), 10)
        self.assertGreaterEqual(len(consultas), 10)
        for expr in consultas + alertas:
            nomes = metricas_de(expr)
            self.assertTrue(nomes, expr)
            self.assertLessEqual(nomes, expostas, expr)
        # Each panel's id is its own.
        ids = [p["id"] for p in painel["panels"]]
        self.assertEqual(len(ids), len(set(ids)))


if __name__ == "__main__":
    unittest.main()
