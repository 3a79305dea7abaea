#!/usr/bin/env python3
"""A point of sale in a few lines of Python: loads satqelmo with ctypes,
queries the SAT, sells a CF-e, shows the decoded receipt and cancels the
sale.

    SATQELMO_DEV_DIR=/tmp/portas python3 venda.py libsatqelmo.so.0 3 12345678 venda.xml

The library is found by its SONAME, libsatqelmo.so.0, which the runtime
package alone provides (on Windows, satqelmo.dll). The replies are Latin-1
(Windows-1252) texts of fields separated by '|'.
"""
import ctypes
import sys

CP = "cp1252"


def carrega(caminho):
    lib = ctypes.CDLL(caminho)
    # Every command returns the address of the library's own reply buffer:
    # read it as a pointer, never as a Python string the runtime would own.
    for nome in ("ConsultarSAT", "ConsultarStatusOperacional",
                 "EnviarDadosVenda", "CancelarUltimaVenda", "Base64ToAscii",
                 "CodigoErro"):
        getattr(lib, nome).restype = ctypes.c_void_p
    lib.ConsultarSAT.argtypes = [ctypes.c_int32]
    lib.ConsultarStatusOperacional.argtypes = [ctypes.c_int32, ctypes.c_char_p]
    lib.EnviarDadosVenda.argtypes = [ctypes.c_int32, ctypes.c_char_p,
                                     ctypes.c_char_p]
    lib.CancelarUltimaVenda.argtypes = [ctypes.c_int32, ctypes.c_char_p,
                                        ctypes.c_char_p, ctypes.c_char_p]
    lib.CodigoErro.argtypes = [ctypes.c_char_p]
    lib.AbreSerialSAT.argtypes = [ctypes.c_int32] * 5
    lib.GeraNumeroSessao.restype = ctypes.c_int32
    return lib


def texto(endereco):
    return ctypes.string_at(endereco).decode(CP)


def campos(endereco):
    return texto(endereco).split("|")


def status(lib):
    registro = ctypes.create_string_buffer(804)
    lib.CodigoErro(registro)
    codigo = int.from_bytes(registro.raw[:4], sys.byteorder, signed=True)
    return codigo, registro.raw[4:].split(b"\0", 1)[0].decode(CP)


def main(caminho, porta, codigo, arquivo_venda):
    lib = carrega(caminho)
    lib.AbreSerialSAT(int(porta), 0, 0, 0, 0)
    ativacao = codigo.encode(CP)

    consulta = campos(lib.ConsultarSAT(lib.GeraNumeroSessao()))
    print("ConsultarSAT:", consulta[1], consulta[2])
    if consulta[1] != "08000":
        print("transporte:", status(lib))
        return 1

    with open(arquivo_venda, "rb") as f:
        venda = f.read()
    r = campos(lib.EnviarDadosVenda(lib.GeraNumeroSessao(), ativacao, venda))
    if len(r) != 12 or r[1] != "06000":
        print("venda recusada:", r[:6], status(lib))
        return 1
    chave, total = r[8], r[9]
    cfe = texto(lib.Base64ToAscii())
    print("venda:", r[1], r[3], "chave", chave, "total", total)
    print("CF-e autorizado:", len(cfe), "caracteres, termina em",
          cfe.rstrip()[-6:])
    if not cfe.rstrip().endswith("</CFe>") or chave[3:] not in cfe:
        return 1

    cancelamento = ('<CFeCanc><infCFe chCanc="%s"><ide><CNPJ>16716114000172'
                    '</CNPJ><signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO '
                    'SAT</signAC><numeroCaixa>001</numeroCaixa></ide><emit/>'
                    '<dest/><total/><infAdic/></infCFe></CFeCanc>' % chave)
    c = campos(lib.CancelarUltimaVenda(lib.GeraNumeroSessao(), ativacao,
                                       chave.encode(CP),
                                       cancelamento.encode(CP)))
    if len(c) != 12 or c[1] != "07000":
        print("cancelamento recusado:", c[:6], status(lib))
        return 1
    canc = texto(lib.Base64ToAscii())
    print("cancelamento:", c[1], c[3])
    print("CFeCanc:", canc[:60], "...")
    lib.CloseSerial()
    return 0 if chave[3:] in canc else 1


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
