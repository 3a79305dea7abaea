"""The protocol existing clients speak: every function through HTTP gives
the library's own reply, the answers' layout, and each bad request's code
while other clients go on being served."""

import base64
import os
import re
import socket
import threading
import time
import unittest

from ambiente import (CODIGO, Biblioteca, Caso, basic, cancelamento_xml,
                      hash_de, venda_xml)

SENHA = "senha do gerente"


def normal(retorno):
    """A reply without what two devices cannot share: the session, the clock
    and the documents (which carry the clock)."""
    campos = retorno.split("|")[1:]
    saida = []
    for c in campos:
        if re.fullmatch(r"\d{14}|\d{8}", c):
            saida.append("<hora>")
        elif len(c) > 60:
            saida.append("<documento>")
        else:
            saida.append(c)
    return saida


class MesmaResposta(Caso):
    def test_cada_funcao_da_a_resposta_da_chamada_direta(self):
        os.makedirs(os.path.join(self.dir, "b"))
        self.satsim()  # served by satrede
        self.satsim(diretorio=os.path.join(self.dir, "b"))  # called directly
        rede = self.satrede({"admin": {"usuario": "gerente",
                                       "senha_hash": hash_de("--hash-senha", SENHA)},
                             "dispositivos": [{"porta": 1, "codigo": CODIGO}]})
        lib = Biblioteca(os.path.join(self.dir, "b"))
        admin = basic("gerente", SENHA)
        venda = venda_xml()
        rede_ = {}

        def compara(funcao, campos, exportacao, *args, adm=False):
            status, j = rede.chama(funcao, campos, cabecalhos=admin if adm else None)
            self.assertEqual(status, 200, (funcao, j))
            self.assertEqual(j["funcao"], exportacao)
            sessao = int(j["retorno"].split("|")[0])
            direta = lib.chama(exportacao if funcao != "consultarultimasessaofiscal"
                               else "ConsultarUltimaSessaoFiscal", sessao, *args)
            self.assertEqual(normal(j["retorno"]), normal(direta), funcao)
            self.assertEqual(j["retorno"].split("|")[0], direta.split("|")[0])
            rede_[funcao] = j["retorno"]
            return j["retorno"]

        compara("consultarsat", {}, "ConsultarSAT")
        compara("extrairlogs", {}, "ExtrairLogs", CODIGO)
        compara("consultarstatusoperacional", {}, "ConsultarStatusOperacional", CODIGO)
        r = compara("enviardadosvenda", {"dados_venda": venda}, "EnviarDadosVenda",
                    CODIGO, venda)
        self.assertEqual(r.split("|")[1], "06000")
        sessao_venda = int(r.split("|")[0])
        compara("consultarultimasessaofiscal", {}, "ConsultarUltimaSessaoFiscal", CODIGO)
        # satrede answers it with the checkout's own sale, in its own layout
        self.assertEqual(rede_["consultarultimasessaofiscal"], r)
        compara("consultarnumerosessao", {"numero_sessao": sessao_venda},
                "ConsultarNumeroSessao", CODIGO, sessao_venda)
        chave = r.split("|")[8]
        canc = cancelamento_xml(chave)
        c = compara("cancelarultimavenda", {"chave_cfe": chave, "dados_cancelamento": canc},
                    "CancelarUltimaVenda", CODIGO, chave, canc)
        self.assertEqual(c.split("|")[1], "07000")
        compara("testefimafim", {"dados_venda": venda}, "TesteFimAFim", CODIGO, venda)
        rede_conf = b'<?xml version="1.0"?><config><tipoInter>ETHE</tipoInter><tipoLan>DHCP</tipoLan></config>'
        compara("configurarinterfacederede", {"configuracao": rede_conf},
                "ConfigurarInterfaceDeRede", CODIGO, rede_conf, adm=True)
        compara("associarassinatura", {"sequencia_cnpj": "1671611400017208723218000186",
                                       "assinatura_ac": "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"},
                "AssociarAssinatura", CODIGO, "1671611400017208723218000186",
                "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT", adm=True)
        compara("comunicarcertificadoicpbrasil", {"certificado": "MIIB"},
                "ComunicarCertificadoICPBRASIL", CODIGO, "MIIB", adm=True)
        compara("atualizarsoftwaresat", {}, "AtualizarSoftwareSAT", CODIGO, adm=True)
        compara("ativarsat", {"tipo_certificado": 1, "cnpj": "08723218000186", "codigo_uf": 35},
                "AtivarSAT", 1, CODIGO, "08723218000186", 35, adm=True)
        compara("bloquearsat", {}, "BloquearSAT", CODIGO, adm=True)
        compara("desbloquearsat", {}, "DesbloquearSAT", CODIGO, adm=True)
        t = compara("trocarcodigodeativacao", {"novo_codigo_ativacao": "87654321", "opcao": 1},
                    "TrocarCodigoDeAtivacao", CODIGO, 1, "87654321", "87654321", adm=True)
        self.assertEqual(t.split("|")[1], "18000")
        # the new code is the server's own from now on
        compara("consultarstatusoperacional", {}, "ConsultarStatusOperacional", "87654321")
        self.assertEqual(rede_["consultarstatusoperacional"].split("|")[1], "10000")
        lib.fecha()
        self.assertNotIn(CODIGO, rede.registro())
        self.assertNotIn("87654321", rede.registro())
        self.assertNotIn(SENHA, rede.registro())


class PadraoCliente(Caso):
    def test_troca_de_exemplo_e_recuperacao_por_caixa(self):
        self.satsim()
        rede = self.satrede()
        status, r, texto = rede.pede("POST", "/hub/v1/consultarsat", "numero_caixa=1")
        self.assertEqual(status, 200)
        self.assertEqual(r.getheader("Content-Type"), "application/json; charset=utf-8")
        import json
        j = json.loads(texto.decode("utf-8"))
        self.assertEqual(list(j), ["funcao", "retorno"])
        self.assertEqual(j["funcao"], "ConsultarSAT")
        self.assertRegex(j["retorno"], r"^\d{6}\|08000\|SAT em Operação\|")
        self.assertEqual(len(j["retorno"].split("|")), 5)

        # checkout 3 sells, then checkout 4: each checkout's last fiscal
        # session stays its own, although the device's last is checkout 4's
        _, v3 = rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, caixa=3)
        _, v4 = rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, caixa=4)
        self.assertEqual(len(v3["retorno"].split("|")), 12)
        for caixa, venda in ((3, v3), (4, v4)):
            _, u = rede.chama("consultarultimasessaofiscal", caixa=caixa)
            self.assertEqual(u["funcao"], "ConsultarUltimaSessaoFiscal")
            self.assertEqual(u["retorno"], venda["retorno"])
        _, n = rede.chama("consultarnumerosessao",
                          {"numero_sessao": v3["retorno"].split("|")[0]}, caixa=3)
        self.assertEqual(n["retorno"], v3["retorno"])
        _, nada = rede.chama("consultarultimasessaofiscal", caixa=9)
        self.assertEqual(nada["retorno"].split("|")[1:], ["19003", "Não existe sessão fiscal", "", ""])

    def test_venda_de_um_mega_e_meio_passa_pelo_limite_padrao(self):
        self.satsim()
        rede = self.satrede()
        venda = venda_xml()
        # one big product text: 1.5 MB of UTF-8, URL-encoded well over it
        grande = venda.replace(b"<xProd>CAFE</xProd>",
                               b"<xProd>" + "ç".encode() * 750000 + b"</xProd>")
        status, j = rede.chama("enviardadosvenda", {"dados_venda": grande})
        self.assertEqual(status, 200, j)
        self.assertIn(j["retorno"].split("|")[1][:2], ("06", "99"))

    def test_recibo_de_um_mega_volta_inteiro(self):
        # The layout's 500 items, each with its longest infAdProd: the
        # receipt comes back from the worker in many reads, whole, and the
        # next command is answered after it.
        self.satsim()
        rede = self.satrede()
        venda = venda_xml()
        antes, resto = venda.split(b"<det ", 1)
        item, depois = resto.split(b"</det>", 1)
        adicional = b"<infAdProd>" + "ç".encode() * 500 + b"</infAdProd>"
        itens = b"".join(b"<det " + item.replace(b'nItem="1"', b'nItem="%d"' % n) +
                         adicional + b"</det>" for n in range(1, 501))
        depois = depois.replace(b"<vMP>10.50</vMP>", b"<vMP>5250.00</vMP>")
        status, j = rede.chama("enviardadosvenda", {"dados_venda": antes + itens + depois})
        self.assertEqual(status, 200, j)
        campos = j["retorno"].split("|")
        self.assertEqual(campos[1], "06000", campos[:4])
        cfe = base64.b64decode(campos[6])
        self.assertGreater(len(campos[6]), 900000)
        self.assertIn(b'nItem="500"', cfe)
        self.assertEqual(rede.chama("consultarsat")[1]["retorno"].split("|")[1], "08000")


class PedidosRuins(Caso):
    def test_cada_pedido_ruim_tem_o_seu_codigo_e_os_outros_seguem(self):
        self.satsim()
        rede = self.satrede({"tempo_leitura_ms": 400,
                             "dispositivos": [{"porta": 1, "codigo": CODIGO}]})
        parar = threading.Event()
        respostas = []

        def cliente_bom():
            while not parar.is_set():
                respostas.append(rede.chama("consultarsat", caixa=7))

        t = threading.Thread(target=cliente_bom)
        t.start()
        try:
            casos = [
                ("POST", "/hub/v1/naoexiste", "numero_caixa=1", 404),
                ("POST", "/outra/consultarsat", "numero_caixa=1", 404),
                ("POST", "/hub/v1", "numero_caixa=1", 404),
                ("GET", "/hub/v1/consultarsat", None, 405),
                ("PUT", "/hub/v1/enviardadosvenda", "numero_caixa=1", 405),
                ("POST", "/hub/v1/saude", "numero_caixa=1", 405),
                ("POST", "/metrics", "", 405),
                ("POST", "/hub/v1/consultarsat", "", 400),
                ("POST", "/hub/v1/consultarsat", "numero_caixa=1000", 400),
                ("POST", "/hub/v1/consultarsat", "numero_caixa=-1", 400),
                ("POST", "/hub/v1/consultarsat", "numero_caixa=1a", 400),
                ("POST", "/hub/v1/consultarsat", "numero_caixa=%zz", 400),
                ("POST", "/hub/v1/consultarsat", "numero_caixa=1%2", 400),
                ("POST", "/hub/v1/consultarsat", "numero_caixa=1&numero_caixa=2", 400),
                ("POST", "/hub/v1/enviardadosvenda", "numero_caixa=1", 400),
                ("POST", "/hub/v1/consultarnumerosessao", "numero_caixa=1&numero_sessao=x", 400),
                ("POST", "/hub/v1/consultarnumerosessao", "numero_caixa=1&numero_sessao=1000000", 400),
                ("POST", "/hub/v1/ativarsat", "numero_caixa=1&cnpj=1&codigo_uf=35", 400),
            ]
            for metodo, caminho, corpo, esperado in casos:
                status, r, texto = rede.pede(metodo, caminho, corpo)
                self.assertEqual(status, esperado, (metodo, caminho, corpo, texto))
                import json
                self.assertIn("erro", json.loads(texto.decode("utf-8")))
                self.assertEqual(r.getheader("Content-Type"), "application/json; charset=utf-8")

            # 413: a body over the limit, refused from its header
            s = socket.create_connection(("127.0.0.1", rede.porta), 10)
            s.sendall(b"POST /hub/v1/enviardadosvenda HTTP/1.1\r\nHost: x\r\n"
                      b"Content-Type: application/x-www-form-urlencoded\r\n"
                      b"Content-Length: 9000000\r\n\r\nnumero_caixa=1&dados_venda=")
            resposta = s.recv(4096)
            s.close()
            self.assertTrue(resposta.startswith(b"HTTP/1.1 413"), resposta)
            self.assertIn(b'"erro"', resposta)

            # 408: a client that stops halfway through its request
            s = socket.create_connection(("127.0.0.1", rede.porta), 10)
            s.sendall(b"POST /hub/v1/consultarsat HTTP/1.1\r\nHost: x\r\nContent-Le")
            resposta = s.recv(4096)
            s.close()
            self.assertTrue(resposta.startswith(b"HTTP/1.1 408"), resposta)

            # a client that waits for leave to send its body
            s = socket.create_connection(("127.0.0.1", rede.porta), 10)
            s.sendall(b"POST /hub/v1/consultarsat HTTP/1.1\r\nHost: x\r\n"
                      b"Expect: 100-continue\r\nContent-Length: 14\r\n\r\n")
            self.assertTrue(s.recv(4096).startswith(b"HTTP/1.1 100 Continue"))
            s.sendall(b"numero_caixa=1")
            resposta = b""
            while b"08000" not in resposta and len(resposta) < 4096:
                parte = s.recv(4096)
                if not parte:
                    break
                resposta += parte
            self.assertTrue(resposta.startswith(b"HTTP/1.1 200"), resposta)
            s.close()

            # a connection that sends nothing is closed without an answer
            s = socket.create_connection(("127.0.0.1", rede.porta), 10)
            self.assertEqual(s.recv(4096), b"")
            s.close()
            # broken HTTP
            s = socket.create_connection(("127.0.0.1", rede.porta), 10)
            s.sendall(b"GET /metrics HTTP/1.1\r\nHost sem dois pontos\r\n\r\n")
            self.assertTrue(s.recv(4096).startswith(b"HTTP/1.1 400"))
            s.close()
        finally:
            time.sleep(0.3)
            parar.set()
            t.join(30)
        self.assertGreater(len(respostas), 2)
        for status, j in respostas:
            self.assertEqual(status, 200)
            self.assertEqual(j["retorno"].split("|")[1], "08000")
        self.assertEqual(rede.processo.poll(), None)


if __name__ == "__main__":
    unittest.main()
