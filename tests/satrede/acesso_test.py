"""Who may call what: the administrator's credential, the checkouts' tokens,
the administrative functions closed unless configured or opened."""

import os
import unittest

from ambiente import CODIGO, Caso, basic, bearer, hash_de

SENHA = "s3nha-do-gerente"
TOKEN_ADMIN = "token-do-administrador-0123456789"
TOKEN_1 = "token-do-caixa-1-aaaaaaaaaaaaaaaa"
TOKEN_2 = "token-do-caixa-2-bbbbbbbbbbbbbbbb"


class Credenciais(Caso):
    def setUp(self):
        super().setUp()
        self.satsim()
        self.rede = self.satrede({
            "admin": {"usuario": "gerente", "senha_hash": hash_de("--hash-senha", SENHA),
                      "token_hash": hash_de("--hash-token", TOKEN_ADMIN)},
            "dispositivos": [{"porta": 1, "codigo": CODIGO, "caixas": {
                "1": {"token_hash": hash_de("--hash-token", TOKEN_1)},
                "2": {"token_hash": hash_de("--hash-token", TOKEN_2)}}}]})

    def test_funcoes_administrativas(self):
        casos = [
            (None, 401),
            (basic("gerente", "errada"), 401),
            (basic("outro", SENHA), 401),
            (bearer("qualquer"), 401),
            (bearer(TOKEN_1), 403),  # a checkout's token is not the administrator's
            (basic("gerente", SENHA), 200),
            (bearer(TOKEN_ADMIN), 200),
        ]
        for cabecalho, esperado in casos:
            status, j = self.rede.chama("desbloquearsat", cabecalhos=cabecalho)
            self.assertEqual(status, esperado, (cabecalho, j))
            if esperado != 200:
                self.assertIn("erro", j)
        status, r, _ = self.rede.pede("POST", "/hub/v1/bloquearsat", "numero_caixa=1")
        self.assertEqual(status, 401)
        self.assertIn("Basic", r.getheader("WWW-Authenticate"))

    def test_tokens_dos_caixas(self):
        casos = [
            (1, None, 401),
            (1, bearer("inventado"), 401),
            (1, bearer(TOKEN_2), 403),
            (3, bearer(TOKEN_1), 403),
            (1, bearer(TOKEN_1), 200),
            (2, bearer(TOKEN_2), 200),
            (3, bearer(TOKEN_ADMIN), 200),
        ]
        for caixa, cabecalho, esperado in casos:
            status, j = self.rede.chama("consultarsat", caixa=caixa, cabecalhos=cabecalho)
            self.assertEqual(status, esperado, (caixa, cabecalho, j))

    def test_consultarnumerosessao_so_das_sessoes_do_caixa(self):
        _, j = self.rede.chama("consultarsat", caixa=1, cabecalhos=bearer(TOKEN_1))
        sessao = j["retorno"].split("|")[0]
        status, _ = self.rede.chama("consultarnumerosessao", {"numero_sessao": sessao},
                                    caixa=2, cabecalhos=bearer(TOKEN_2))
        self.assertEqual(status, 403)
        status, j = self.rede.chama("consultarnumerosessao", {"numero_sessao": sessao},
                                    caixa=1, cabecalhos=bearer(TOKEN_1))
        self.assertEqual(status, 200)
        self.assertEqual(j["retorno"].split("|")[1], "08000")
        status, _ = self.rede.chama("consultarnumerosessao", {"numero_sessao": sessao},
                                    caixa=2, cabecalhos=basic("gerente", SENHA))
        self.assertEqual(status, 200)
        registro = self.rede.registro()
        for segredo in (SENHA, TOKEN_ADMIN, TOKEN_1, TOKEN_2, CODIGO):
            self.assertNotIn(segredo, registro)
        with open(self.rede.arquivo) as f:
            for segredo in (SENHA, TOKEN_ADMIN, TOKEN_1, TOKEN_2):
                self.assertNotIn(segredo, f.read())


class SemCredencial(Caso):
    def test_fechadas_sem_credencial_e_abertas_so_com_admin_aberto(self):
        self.satsim()
        rede = self.satrede()
        status, j = rede.chama("bloquearsat", cabecalhos=basic("a", "b"))
        self.assertEqual(status, 403, j)
        status, j = rede.chama("consultarsat")  # the rest stays open
        self.assertEqual(status, 200)
        rede.para()
        aberta = self.satrede(None, "--admin-aberto")
        status, j = aberta.chama("bloquearsat")
        self.assertEqual(status, 200)
        self.assertEqual(j["retorno"].split("|")[1], "16000")
        self.assertIn("AVISO", aberta.registro())

    def test_linha_de_comando_sem_arquivo(self):
        self.satsim()
        import subprocess
        from ambiente import SATREDE, Satrede
        # --admin and --codigo on the command line, as one device's set-up
        rede = Satrede(self.dir, {}, "--porta", "1", "--codigo", CODIGO,
                       "--admin", "gerente:" + SENHA)
        self.processos.append(rede)
        self.assertEqual(rede.chama("bloquearsat")[0], 401)
        self.assertEqual(rede.chama("bloquearsat", cabecalhos=basic("gerente", SENHA))[0], 200)
        # the secrets are gone from the process's command line
        with open("/proc/%d/cmdline" % rede.processo.pid, "rb") as f:
            linha = f.read()
        self.assertNotIn(CODIGO.encode(), linha)
        self.assertNotIn(SENHA.encode(), linha)
        # the code from the environment, or from a file the configuration names
        rede.para()
        por_ambiente = Satrede(self.dir, {}, "--porta", "1", env={"SATREDE_CODIGO": CODIGO})
        self.processos.append(por_ambiente)
        self.assertEqual(por_ambiente.chama("consultarstatusoperacional")[1]["retorno"]
                         .split("|")[1], "10000")
        por_ambiente.para()
        arquivo = os.path.join(self.dir, "codigo")
        with open(arquivo, "w") as f:
            f.write(CODIGO + "\n")
        por_arquivo = Satrede(self.dir, {"dispositivos": [{"porta": 1, "codigo_arquivo": arquivo}]})
        self.processos.append(por_arquivo)
        self.assertEqual(por_arquivo.chama("consultarstatusoperacional")[1]["retorno"]
                         .split("|")[1], "10000")
        r = subprocess.run([SATREDE, "--porta", "1"], capture_output=True, text=True,
                           env={k: v for k, v in os.environ.items() if k != "SATREDE_CODIGO"})
        self.assertEqual(r.returncode, 2)  # no code at all
        r = subprocess.run([SATREDE, "--admin-aberto", "--admin", "a:b", "--codigo", "1"],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 2)


class Https(Caso):
    def test_https_com_certificado_e_chave(self):
        import http.client
        import json
        import ssl
        import subprocess
        cert, chave = (os.path.join(self.dir, n) for n in ("cert.pem", "chave.pem"))
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                        "-keyout", chave, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True)
        self.satsim()
        rede = self.satrede({"certificado": cert, "chave": chave,
                             "dispositivos": [{"porta": 1, "codigo": CODIGO}]})
        contexto = ssl.create_default_context(cafile=cert)
        c = http.client.HTTPSConnection("127.0.0.1", rede.porta, context=contexto, timeout=30)
        c.request("POST", "/hub/v1/consultarsat", body="numero_caixa=1",
                  headers={"Content-Type": "application/x-www-form-urlencoded"})
        r = c.getresponse()
        self.assertEqual(r.status, 200)
        self.assertEqual(json.loads(r.read())["retorno"].split("|")[1], "08000")
        c.close()
        # plain HTTP on the HTTPS port gets no answer, and the server goes on
        self.assertRaises(Exception, rede.chama, "consultarsat")
        c = http.client.HTTPSConnection("127.0.0.1", rede.porta, context=contexto, timeout=30)
        c.request("GET", "/hub/v1/saude")
        self.assertEqual(c.getresponse().status, 200)
        c.close()


if __name__ == "__main__":
    unittest.main()
