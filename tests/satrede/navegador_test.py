"""satrede's status page in a real browser: Debian's headless Chromium through
its own chromedriver (Selenium), against satrede and satsim on 127.0.0.1.
Nothing is downloaded. A screenshot of each run goes to SATREDE_REGISTROS
(ctest's log folder), never to the source tree."""

import base64
import os
import signal
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

from ambiente import CODIGO, Caso, basic, espera, hash_de, venda_xml

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
REGISTROS = os.environ.get("SATREDE_REGISTROS")


def navegador(largura):
    o = webdriver.ChromeOptions()
    o.binary_location = CHROMIUM
    o.add_argument("--headless=new")
    o.add_argument("--disable-gpu")
    if os.geteuid() == 0:
        o.add_argument("--no-sandbox")
        o.add_argument("--disable-dev-shm-usage")
    o.add_experimental_option("mobileEmulation", {
        "deviceMetrics": {"width": largura, "height": 800, "pixelRatio": 1}})
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=o)


def erros_do_console(b):
    return [e for e in b.get_log("browser") if e["level"] == "SEVERE"]


def captura(b, nome):
    """The whole page as a PNG in the log folder."""
    if not REGISTROS:
        return
    os.makedirs(REGISTROS, exist_ok=True)
    png = b.execute_cdp_cmd("Page.captureScreenshot",
                            {"format": "png", "captureBeyondViewport": True})
    with open(os.path.join(REGISTROS, nome), "wb") as f:
        f.write(base64.b64decode(png["data"]))


class Pagina(Caso):
    def setUp(self):
        super().setUp()
        self.b = None

    def tearDown(self):
        if self.b is not None:
            self.b.quit()
        super().tearDown()

    def item(self, serie, chave):
        return self.b.find_element(
            By.CSS_SELECTOR, 'article[data-serie="%s"] li[data-item="%s"]' % (serie, chave))

    def test_pagina_num_telefone(self):
        # Two devices in one satsim: one 9 days without SEFAZ, one 3.
        self.satsim("--serie", "900004019", "--dias-sem-sefaz", "9",
                    "--serie", "900004020", "--dias-sem-sefaz", "3")
        rede = self.satrede({"intervalo_status_ms": 1000, "dispositivos": [
            {"base": "/hub/v1", "porta": 1, "codigo": CODIGO},
            {"base": "/loja/sat2", "porta": 2, "codigo": CODIGO}]})
        for _ in range(3):
            rede.chama("consultarsat", caixa=2)
        self.b = navegador(360)
        self.b.get("http://127.0.0.1:%d/" % rede.porta)
        self.assertTrue(espera(lambda: self.b.find_elements(
            By.CSS_SELECTOR, 'article[data-serie="900004020"] li[data-item="sefaz"]'), 15))
        texto = self.b.find_element(By.TAG_NAME, "body").text
        self.assertIn("900004019", texto)
        self.assertIn("900004020", texto)
        self.assertEqual(erros_do_console(self.b), [])

        # 9 days: the alarm, in words; 3 days: none.
        nove = self.item("900004019", "sefaz")
        self.assertEqual(nove.get_attribute("data-nivel"), "alarme")
        self.assertIn("Alarme", nove.text)
        self.assertIn("9 dias", nove.text)
        tres = self.item("900004020", "sefaz")
        self.assertEqual(tres.get_attribute("data-nivel"), "ok")
        self.assertNotIn("Alarme", tres.text)
        self.assertNotIn("Atenção", tres.text)

        # A sale through the hub shows on its checkout's row without a reload.
        self.b.execute_script("window.semRecarga = 1")
        _, v = rede.chama("enviardadosvenda", {"dados_venda": venda_xml()}, caixa=7)
        self.assertEqual(v["retorno"].split("|")[1], "06000")

        def linha_da_venda():
            linhas = self.b.find_elements(
                By.CSS_SELECTOR, 'article[data-serie="900004019"] li[data-caixa="7"] .ultima')
            return linhas and "06000" in linhas[0].text
        self.assertTrue(espera(linha_da_venda, 10))
        self.assertEqual(self.b.execute_script("return window.semRecarga"), 1)

        # The chart has points after a few commands.
        self.assertTrue(espera(lambda: self.b.find_elements(
            By.CSS_SELECTOR, 'article[data-serie="900004019"] svg rect.barra'), 10))
        self.assertTrue(self.b.find_elements(
            By.CSS_SELECTOR, 'article[data-serie="900004019"] svg polyline'))

        # 360 px wide with no sideways scroll.
        largura, janela = self.b.execute_script(
            "return [document.documentElement.scrollWidth, window.innerWidth]")
        self.assertEqual(janela, 360)
        self.assertLessEqual(largura, janela)
        self.assertEqual(erros_do_console(self.b), [])
        captura(self.b, "satrede-pagina-360.png")

        # The server stops: the page says so, with the last good refresh.
        rede.para()
        conexao = self.b.find_element(By.ID, "conexao")
        self.assertTrue(espera(lambda: conexao.get_attribute("data-estado") == "sem-resposta", 15))
        self.assertIn("desde", conexao.text)
        self.assertIn("última atualização boa", conexao.text)
        # The devices' last state stays on the page.
        self.assertIn("900004019", self.b.find_element(By.TAG_NAME, "body").text)
        captura(self.b, "satrede-pagina-sem-resposta.png")

    def test_credencial_configurada(self):
        self.satsim()
        rede = self.satrede({
            "saude": {"usuario": "loja", "senha_hash": hash_de("--hash-senha", "s-loja")},
            "dispositivos": [{"porta": 1, "codigo": CODIGO}]})
        for caminho in ("/", "/painel.json", "/pagina.js"):
            status, r, _ = rede.pede("GET", caminho)
            self.assertEqual(status, 401, caminho)
            self.assertIn("Basic", r.getheader("WWW-Authenticate"))
            self.assertEqual(rede.pede("GET", caminho, cabecalhos=basic("loja", "errada"))[0], 401)
            self.assertEqual(rede.pede("GET", caminho, cabecalhos=basic("loja", "s-loja"))[0], 200)
        self.b = navegador(1000)
        self.b.get("http://127.0.0.1:%d/" % rede.porta)
        self.assertIn("falta a credencial", self.b.find_element(By.TAG_NAME, "body").text)
        self.assertEqual(self.b.find_elements(By.ID, "dispositivos"), [])


if __name__ == "__main__":
    unittest.main()
