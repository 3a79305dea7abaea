// The C# binding's bitness check on the two Windows DLLs: each refused for
// a process of the other bitness in words naming the folder to use, taken
// by a process of its own; a file that is no DLL refused as such.
//   arquitetura.exe DLL32 DLL64 OUTRO PASTA32 PASTA64
using System;
using Satqelmo;

static class Arquitetura {
  static int falhas = 0;

  static void Confere(string caso, string erro, string esperado) {
    bool certo = esperado == null ? erro == null
                                  : erro != null && erro.Contains(esperado);
    Console.WriteLine("{0}: {1}", caso, erro ?? "aceita");
    if (!certo) {
      Console.WriteLine("arquitetura.cs: FALHA: {0}: esperado {1}", caso,
                        esperado ?? "aceita");
      ++falhas;
    }
  }

  static int Main(string[] a) {
    string dll32 = a[0], dll64 = a[1], outro = a[2];
    string pasta32 = a[3], pasta64 = a[4];
    Confere("32 bits, processo de 32", Sat.ErroArquitetura(dll32, 32), null);
    Confere("64 bits, processo de 64", Sat.ErroArquitetura(dll64, 64), null);
    Confere("32 bits, processo de 64", Sat.ErroArquitetura(dll32, 64),
            "use a satqelmo.dll da pasta " + pasta64 + " ");
    Confere("64 bits, processo de 32", Sat.ErroArquitetura(dll64, 32),
            "use a satqelmo.dll da pasta " + pasta32 + " ");
    Confere("nenhuma DLL", Sat.ErroArquitetura(outro, 64),
            "n\u00e3o \u00e9 uma DLL do Windows");
    // This process, as the binding sees it before a load.
    int bits = IntPtr.Size * 8;
    string propria = bits == 64 ? dll64 : dll32;
    string alheia = bits == 64 ? dll32 : dll64;
    Sat.ConfereArquitetura(propria);
    try {
      Sat.ConfereArquitetura(alheia);
      Confere("este processo, a outra DLL", null, "BadImageFormatException");
    } catch (BadImageFormatException e) {
      Confere("este processo, a outra DLL", e.Message,
              "da pasta " + (bits == 64 ? pasta64 : pasta32));
    }
    return falhas == 0 ? 0 : 1;
  }
}
