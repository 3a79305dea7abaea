"""Health and metrics, the idle status poll, and two devices on one host,
each found by its serial number through the port map."""

import json
import os
import threading
import time
import unittest

from prometheus_client.parser import text_string_to_metric_families

from ambiente import CODIGO, Caso, basic, bearer, espera, hash_de, venda_xml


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


if __name__ == "__main__":
    unittest.main()
