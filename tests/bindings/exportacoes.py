#!/usr/bin/env python3
"""Checks that the C# and Delphi bindings declare every export of the
library, no more, each with the header's arguments (an integer or a pointer
at each place) and result, and that the argument bytes of satqelmo.def
agree (every argument is 4 bytes on 32-bit Windows), so that a new export
cannot be forgotten in a binding.

    exportacoes.py satqelmo.def satqelmo.h Satqelmo.cs satqelmo.pas
"""
import re
import sys

# Kinds: 'i' a 32-bit integer, 'p' a pointer, 'v' no result.


def def_exportacoes(texto):
    corpo = texto.split("EXPORTS", 1)[1]
    return {m.group(1): int(m.group(2))
            for m in re.finditer(r"^\s+(\w+)@(\d+)\s*$", corpo, re.M)}


def tipo_c(t):
    t = t.strip()
    if t == "void":
        return "v"
    return "p" if "*" in t else "i"


def cabecalho(texto):
    r = {}
    for m in re.finditer(r"SATQELMO_EXPORT\s+([\w\s*]+?)\s*SATQELMO_API\s+"
                         r"(\w+)\s*\(([^)]*)\)", texto):
        argumentos = [a for a in m.group(3).split(",") if a.strip() != "void"]
        r[m.group(2)] = (tipo_c(m.group(1)),
                         "".join("p" if "*" in a else "i" for a in argumentos))
    return r


def tipo_cs(t):
    t = t.strip()
    if t == "void":
        return "v"
    return "i" if t == "int" else "p"


def csharp_classe(texto, classe):
    inicio = texto.index("static class %s {" % classe)
    fim = texto.index("\n    }\n", inicio)
    bloco = texto[inicio:fim]
    biblioteca = re.search(r'const string B = "([^"]*)";', bloco).group(1)
    r = {}
    for m in re.finditer(r"\[DllImport\(B, CallingConvention = C\)\]\s*"
                         r"internal static extern (\w+) (\w+)\(([^)]*)\);",
                         bloco):
        r[m.group(2)] = (tipo_cs(m.group(1)), argumentos_cs(m.group(3)))
    externos = len(re.findall(r"\bextern\b", bloco))
    return biblioteca, r, externos


def argumentos_cs(lista):
    partes = [a.split() for a in lista.split(",") if a.strip()]
    return "".join("p" if a[0] == "ref" else tipo_cs(a[0]) for a in partes)


def csharp_publicos(texto):
    inicio = texto.index("public static class Sat {")
    fim = texto.index("static class Win {")
    r = {}
    for m in re.finditer(r"public static (\w+) (\w+)\(([^)]*)\)",
                         texto[inicio:fim]):
        partes = [a.split() for a in m.group(3).split(",") if a.strip()]
        kinds = "".join("p" if a[0] in ("string", "ref") else tipo_cs(a[0])
                        for a in partes)
        r.setdefault(m.group(2), set()).add((tipo_cs(m.group(1)), kinds))
    return r


def delphi(texto):
    r = {}
    convencao = r"\{\$IFDEF MSWINDOWS\}stdcall\{\$ELSE\}cdecl\{\$ENDIF\}"
    interface = texto.split("implementation", 1)[0]
    for m in re.finditer(r"\b(function|procedure)\s+(\w+)\s*(\(([^)]*)\))?"
                         r"\s*(:\s*(\w+))?\s*;\s*(" + convencao + r")?\s*;?"
                         r"\s*external\s+(\w+)\s*(\{\$IFDEF \w+\}delayed\{\$ENDIF\})?\s*;",
                         interface):
        if m.group(7) is None:
            raise SystemExit("satqelmo.pas: %s sem stdcall/cdecl" % m.group(2))
        if m.group(8) != "BibliotecaSat":
            raise SystemExit("satqelmo.pas: %s de %s" % (m.group(2),
                                                         m.group(8)))
        kinds = ""
        for grupo in (m.group(4) or "").split(";"):
            if not grupo.strip():
                continue
            nomes, tipo = grupo.split(":")
            nomes = nomes.replace("var ", "").replace("const ", "")
            k = "i" if tipo.strip() == "Integer" else "p"
            if "var " in grupo:
                k = "p"
            kinds += k * len([n for n in nomes.split(",") if n.strip()])
        resultado = "v" if m.group(1) == "procedure" else (
            "i" if m.group(6) == "Integer" else "p")
        r[m.group(2)] = (resultado, kinds)
    bibliotecas = dict(re.findall(
        r"\{\$(IFDEF MSWINDOWS|ELSE)\}\s*BibliotecaSat = '([^']*)';",
        interface))
    return bibliotecas, r


def main(arquivo_def, arquivo_h, arquivo_cs, arquivo_pas):
    falhas = []
    exportacoes = def_exportacoes(open(arquivo_def).read())
    declaradas = cabecalho(open(arquivo_h).read())
    if set(declaradas) != set(exportacoes):
        falhas.append("satqelmo.h e satqelmo.def: %s" %
                      sorted(set(declaradas) ^ set(exportacoes)))
    for nome, (_, kinds) in declaradas.items():
        if nome in exportacoes and 4 * len(kinds) != exportacoes[nome]:
            falhas.append("%s: %d argumentos em satqelmo.h, @%d em "
                          "satqelmo.def" % (nome, len(kinds),
                                            exportacoes[nome]))

    def compara(origem, r):
        for nome in sorted(set(exportacoes) - set(r)):
            falhas.append("%s: falta %s" % (origem, nome))
        for nome in sorted(set(r) - set(exportacoes)):
            falhas.append("%s: %s nao e exportacao" % (origem, nome))
        for nome in sorted(set(r) & set(declaradas)):
            if r[nome] != declaradas[nome]:
                falhas.append("%s: %s com %s, satqelmo.h %s" %
                              (origem, nome, r[nome], declaradas[nome]))

    cs = open(arquivo_cs).read()
    for classe, biblioteca, proprio in (("Win", "satqelmo.dll", 2),
                                        ("Linux", "libsatqelmo.so.0", 1)):
        achada, r, externos = csharp_classe(cs, classe)
        if achada != biblioteca:
            falhas.append("Satqelmo.cs: %s carrega %s" % (classe, achada))
        if externos != len(r) + proprio:
            falhas.append("Satqelmo.cs: %s declara %d externas, %d de "
                          "satqelmo" % (classe, externos, len(r)))
        compara("Satqelmo.cs (%s)" % classe, r)
    if "const CallingConvention C = CallingConvention.Winapi;" not in cs:
        falhas.append("Satqelmo.cs: sem CallingConvention.Winapi")
    publicos = csharp_publicos(cs)
    for nome in sorted(exportacoes):
        if declaradas.get(nome) not in publicos.get(nome, set()):
            falhas.append("Satqelmo.cs: Sat.%s sem a forma %s" %
                          (nome, declaradas.get(nome)))

    bibliotecas, r = delphi(open(arquivo_pas).read())
    if bibliotecas != {"IFDEF MSWINDOWS": "satqelmo.dll",
                       "ELSE": "libsatqelmo.so.0"}:
        falhas.append("satqelmo.pas: bibliotecas %s" % bibliotecas)
    compara("satqelmo.pas", r)

    for f in falhas:
        print("exportacoes.py: FALHA:", f, file=sys.stderr)
    if not falhas:
        print("exportacoes.py: %d exportacoes em satqelmo.def, satqelmo.h, "
              "Satqelmo.cs e satqelmo.pas" % len(exportacoes))
    return 1 if falhas else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
