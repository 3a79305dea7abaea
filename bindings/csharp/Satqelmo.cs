// satqelmo for C#: every export of satqelmo.dll (32-bit and 64-bit Windows)
// and of libsatqelmo.so.0 (Linux), in one file to add to a project.
//
// Each command blocks for one exchange with the device and returns the
// address of the library's one static reply buffer, valid until the next
// command: here an IntPtr (declared string, the runtime would try to free
// the library's buffer), read with Sat.Bytes or Sat.Texto. The library's
// own messages are Latin-1 and the device's texts come as the device sent
// them; Sat.Texto decodes Windows-1252 by default, through the table in
// this file (Mono without its extra encodings, and .NET 5 and later without
// a code-page provider, have no 1252), or in the encoding the caller names.
// Text arguments go out zero-terminated in Sat.Codificacao (Windows-1252
// unless the caller sets another), but for the sale and cancellation
// documents (and TesteFimAFim's), which go in Sat.CodificacaoDocumentos,
// UTF-8: the SAT takes documents in UTF-8 alone (SEFAZ-SP's filling guide),
// and the authorised CF-e comes back in it (read it with
// Sat.Texto(Sat.Base64ToAscii(), Encoding.UTF8)). A null text goes as a null
// pointer, which the library takes as an empty text.
//
// CallingConvention.Winapi is __stdcall on 32-bit Windows and the
// platform's C convention elsewhere, so the same declarations serve both
// DLLs and the Linux library. The library keeps one port, one reply buffer
// and one error record per process: call one command at a time.
//
// On Windows, before the first call, the DLL is checked against the
// process's bitness (the machine field of its PE header): the satqelmo.dll
// beside the program, or the file given to Sat.Carrega, which loads it by
// path. A DLL of the other bitness is refused with a BadImageFormatException
// whose message names the folder to use (satqelmo-<version>-win32 or -win64),
// instead of the platform's bare "not a valid Win32 application".
//
// AbreSerialSAT(n, ...) names the port COMn for the next command: while
// another port is open, it closes that one, and the next command opens COMn;
// naming the port already open changes nothing.

using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Satqelmo {

  // The 804-byte record that CodigoErro copies: the transport code (0 the
  // device answered, 1 the port could not be opened or the request was
  // refused, 32768 no reply in time, 32769 the request could not be written),
  // then an 800-byte zero-terminated message.
  [StructLayout(LayoutKind.Sequential, Size = 804)]
  public struct RegistroErro {
    public int Codigo;
    [MarshalAs(UnmanagedType.ByValArray, SizeConst = 800)]
    public byte[] Mensagem;

    public string Texto(Encoding codificacao = null) {
      if (Mensagem == null)
        return "";
      int n = Array.IndexOf(Mensagem, (byte)0);
      return (codificacao ?? Sat.Codificacao)
          .GetString(Mensagem, 0, n < 0 ? Mensagem.Length : n);
    }
  }

  // Windows-1252 on every runtime: Latin-1 with the printable characters that
  // Windows puts at 0x80-0x9F. The five bytes it leaves undefined decode to
  // the control characters of the same value, as Windows decodes them.
  public sealed class Windows1252 : Encoding {
    public static readonly Windows1252 Instancia = new Windows1252();

    static readonly char[] Faixa80 = {
      '\u20AC', '\u0081', '\u201A', '\u0192', '\u201E', '\u2026', '\u2020',
      '\u2021', '\u02C6', '\u2030', '\u0160', '\u2039', '\u0152', '\u008D',
      '\u017D', '\u008F', '\u0090', '\u2018', '\u2019', '\u201C', '\u201D',
      '\u2022', '\u2013', '\u2014', '\u02DC', '\u2122', '\u0161', '\u203A',
      '\u0153', '\u009D', '\u017E', '\u0178'
    };

    public override string WebName {
      get { return "windows-1252"; }
    }
    public override string EncodingName {
      get { return "Windows-1252"; }
    }
    public override bool IsSingleByte {
      get { return true; }
    }

    static char Caractere(byte b) {
      return b >= 0x80 && b < 0xA0 ? Faixa80[b - 0x80] : (char)b;
    }

    // A character Windows-1252 lacks becomes '?'.
    static byte Byte(char c) {
      if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return (byte)c;
      int i = Array.IndexOf(Faixa80, c);
      return i < 0 ? (byte)'?' : (byte)(0x80 + i);
    }

    public override int GetByteCount(char[] chars, int index, int count) {
      return count;
    }
    public override int GetBytes(char[] chars, int charIndex, int charCount,
                                 byte[] bytes, int byteIndex) {
      for (int i = 0; i < charCount; ++i)
        bytes[byteIndex + i] = Byte(chars[charIndex + i]);
      return charCount;
    }
    public override int GetCharCount(byte[] bytes, int index, int count) {
      return count;
    }
    public override int GetChars(byte[] bytes, int byteIndex, int byteCount,
                                 char[] chars, int charIndex) {
      for (int i = 0; i < byteCount; ++i)
        chars[charIndex + i] = Caractere(bytes[byteIndex + i]);
      return byteCount;
    }
    public override int GetMaxByteCount(int charCount) {
      return charCount;
    }
    public override int GetMaxCharCount(int byteCount) {
      return byteCount;
    }
  }

  // Every export under its own name and with its own arguments (see
  // satqelmo.h beside each export for what it sends, its time limit and what
  // reaches CodigoErro).
  public static class Sat {
    // The encoding of the text arguments, and the default for Texto.
    public static Encoding Codificacao = Windows1252.Instancia;
    // The encoding of the sale and cancellation documents: UTF-8, without a
    // byte order mark.
    public static Encoding CodificacaoDocumentos = new UTF8Encoding(false);

    static readonly bool EhWindows =
        Environment.OSVersion.Platform == PlatformID.Win32NT;

    // True on Windows, once the DLL has been checked and loaded.
    static bool NoWindows {
      get {
        if (EhWindows && !Carregada)
          CarregaAoLado();
        return EhWindows;
      }
    }

    // --- Loading, and the DLL's bitness
    // ------------------------------------------------

    static readonly object TravaCarga = new object();
    static volatile bool Carregada;

    // Loads the DLL at `caminho` (Windows only), after checking its bitness
    // against this process's; every later call goes to it. Call it before
    // the first export, or the satqelmo.dll beside the program is taken.
    public static void Carrega(string caminho) {
      if (!EhWindows)
        throw new PlatformNotSupportedException(
            "Sat.Carrega carrega a DLL do Windows; no Linux, " +
            "libsatqelmo.so.0 vem do caminho de bibliotecas do sistema");
      lock (TravaCarga) {
        string completo = System.IO.Path.GetFullPath(caminho);
        ConfereArquitetura(completo);
        if (Win.LoadLibraryW(completo) == IntPtr.Zero)
          throw new DllNotFoundException(
              completo + ": LoadLibrary falhou (erro " +
              Marshal.GetLastWin32Error() + ")");
        Carregada = true;
      }
    }

    // The satqelmo.dll of the program's folder, where Windows looks first:
    // checked, then loaded. Without one, the system's search is left to find
    // (or not) a DLL, unchecked.
    static void CarregaAoLado() {
      lock (TravaCarga) {
        if (Carregada)
          return;
        string ao_lado = System.IO.Path.Combine(
            AppDomain.CurrentDomain.BaseDirectory, "satqelmo.dll");
        if (System.IO.File.Exists(ao_lado))
          Carrega(ao_lado);
        Carregada = true;
      }
    }

    // Throws BadImageFormatException when the DLL at `caminho` cannot be
    // loaded by this process, with ErroArquitetura's words.
    public static void ConfereArquitetura(string caminho) {
      string erro = ErroArquitetura(caminho, IntPtr.Size * 8);
      if (erro != null)
        throw new BadImageFormatException(erro, caminho);
    }

    // Why the DLL at `caminho` cannot serve a process of `bitsProcesso`
    // bits (32 or 64), naming the folder to use; null when it can.
    public static string ErroArquitetura(string caminho, int bitsProcesso) {
      int maquina = MaquinaPE(caminho);
      int bits = maquina == 0x014C ? 32 : maquina == 0x8664 ? 64 : 0;
      if (bits == bitsProcesso)
        return null;
      if (maquina < 0)
        return caminho + " n\u00e3o \u00e9 uma DLL do Windows.";
      if (bits == 0)
        return caminho + " \u00e9 de outra arquitetura (m\u00e1quina 0x" +
               maquina.ToString("X4") + "): use a satqelmo.dll da pasta " +
               Pasta(caminho, bitsProcesso) + ".";
      return caminho + " \u00e9 a DLL de " + bits +
             " bits, e este processo \u00e9 de " + bitsProcesso +
             " bits: use a satqelmo.dll da pasta " +
             Pasta(caminho, bitsProcesso) + (bitsProcesso == 64
                 ? " (ou gere o programa para x86, ou AnyCPU com " +
                       "\"Prefer 32-bit\", para usar esta)."
                 : " (ou gere o programa para x64 para usar esta).");
    }

    // The ready folder of the other bitness: the sibling of the folder the
    // DLL is in when that is a ready folder (or its simulador), else by its
    // pattern.
    static string Pasta(string caminho, int bits) {
      string outra = "win" + bits;
      string pasta = System.IO.Path.GetDirectoryName(
          System.IO.Path.GetFullPath(caminho));
      string nome = System.IO.Path.GetFileName(pasta);
      string sub = "";
      if (nome == "simulador") {
        sub = System.IO.Path.DirectorySeparatorChar + "simulador";
        nome = System.IO.Path.GetFileName(System.IO.Path.GetDirectoryName(pasta));
      }
      if (nome != null && nome.StartsWith("satqelmo-") &&
          (nome.EndsWith("-win32") || nome.EndsWith("-win64")))
        return nome.Substring(0, nome.Length - 5) + outra + sub;
      return "satqelmo-<vers\u00e3o>-" + outra + sub;
    }

    // The machine field of a PE file's header; -1 when the file is none.
    static int MaquinaPE(string caminho) {
      try {
        using (var f = System.IO.File.OpenRead(caminho)) {
          var r = new System.IO.BinaryReader(f);
          if (f.Length < 0x40 || r.ReadUInt16() != 0x5A4D)  // "MZ"
            return -1;
          f.Position = 0x3C;
          long pe = r.ReadUInt32();
          if (pe > f.Length - 6)
            return -1;
          f.Position = pe;
          if (r.ReadUInt32() != 0x00004550)  // "PE\0\0"
            return -1;
          return r.ReadUInt16();
        }
      } catch (System.IO.IOException) {
        return -1;
      } catch (UnauthorizedAccessException) {
        return -1;
      }
    }

    // --- Replies
    // --------------------------------------------------------------

    // The bytes of a zero-terminated reply, without the zero; none for null.
    public static byte[] Bytes(IntPtr resposta) {
      if (resposta == IntPtr.Zero)
        return new byte[0];
      int n = 0;
      while (Marshal.ReadByte(resposta, n) != 0) ++n;
      var bytes = new byte[n];
      Marshal.Copy(resposta, bytes, 0, n);
      return bytes;
    }

    // A reply decoded in `codificacao` (Codificacao when none is given).
    public static string Texto(IntPtr resposta, Encoding codificacao = null) {
      return (codificacao ?? Codificacao).GetString(Bytes(resposta));
    }

    // A reply's fields, as a host counts them.
    public static string[] Campos(IntPtr resposta,
                                  Encoding codificacao = null) {
      return Texto(resposta, codificacao).Split('|');
    }

    // Releases a block of GetMapaPortasSAT or GetPortaSAT: GlobalFree on
    // Windows, the C library's free on Linux (never Marshal.FreeHGlobal or
    // FreeCoTaskMem, whose allocators the library does not use).
    public static void LiberaBloco(IntPtr bloco) {
      if (bloco == IntPtr.Zero)
        return;
      if (NoWindows)
        Win.GlobalFree(bloco);
      else
        Linux.free(bloco);
    }

    // The text of such a block, which it then releases; null for no block.
    public static string LeBloco(IntPtr bloco, Encoding codificacao = null) {
      if (bloco == IntPtr.Zero)
        return null;
      try {
        return Texto(bloco, codificacao);
      } finally {
        LiberaBloco(bloco);
      }
    }

    // The error record of the last command.
    public static RegistroErro CodigoErro() {
      var registro = new RegistroErro { Mensagem = new byte[800] };
      CodigoErro(ref registro);
      return registro;
    }

    static byte[] Z(string texto) { return Z(texto, Codificacao); }

    // A document: in CodificacaoDocumentos.
    static byte[] Documento(string texto) {
      return Z(texto, CodificacaoDocumentos);
    }

    static byte[] Z(string texto, Encoding codificacao) {
      if (texto == null)
        return null;
      var bytes = new byte[codificacao.GetByteCount(texto) + 1];
      codificacao.GetBytes(texto, 0, texto.Length, bytes, 0);
      return bytes;
    }

    // --- The exports
    // ----------------------------------------------------------

    public static int AbreSerialSAT(int porta, int a2, int a3, int a4, int a5) {
      return NoWindows ? Win.AbreSerialSAT(porta, a2, a3, a4, a5)
                       : Linux.AbreSerialSAT(porta, a2, a3, a4, a5);
    }
    public static int CloseSerial() {
      return NoWindows ? Win.CloseSerial() : Linux.CloseSerial();
    }
    public static IntPtr CodigoErro(ref RegistroErro destino) {
      return NoWindows ? Win.CodigoErro(ref destino)
                       : Linux.CodigoErro(ref destino);
    }
    public static void ArquivoLog(string nome) {
      if (NoWindows)
        Win.ArquivoLog(Z(nome));
      else
        Linux.ArquivoLog(Z(nome));
    }
    public static IntPtr ConsultarSAT(int numeroSessao) {
      return NoWindows ? Win.ConsultarSAT(numeroSessao)
                       : Linux.ConsultarSAT(numeroSessao);
    }
    public static IntPtr ConsultarStatusOperacional(int numeroSessao,
                                                    string codigoAtivacao) {
      return NoWindows ? Win.ConsultarStatusOperacional(numeroSessao,
                                                        Z(codigoAtivacao))
                       : Linux.ConsultarStatusOperacional(numeroSessao,
                                                          Z(codigoAtivacao));
    }
    public static IntPtr EnviarDadosVenda(int numeroSessao,
                                          string codigoAtivacao,
                                          string dadosVenda) {
      return NoWindows ? Win.EnviarDadosVenda(numeroSessao, Z(codigoAtivacao),
                                              Documento(dadosVenda))
                       : Linux.EnviarDadosVenda(numeroSessao, Z(codigoAtivacao),
                                                Documento(dadosVenda));
    }
    public static IntPtr AtivarSAT(int numeroSessao, int subComando,
                                   string codigoAtivacao, string cnpj,
                                   int codigoUF) {
      return NoWindows ? Win.AtivarSAT(numeroSessao, subComando,
                                       Z(codigoAtivacao), Z(cnpj), codigoUF)
                       : Linux.AtivarSAT(numeroSessao, subComando,
                                         Z(codigoAtivacao), Z(cnpj), codigoUF);
    }
    public static IntPtr AssociarAssinatura(int numeroSessao,
                                            string codigoAtivacao, string cnpj,
                                            string assinatura) {
      return NoWindows
                 ? Win.AssociarAssinatura(numeroSessao, Z(codigoAtivacao),
                                          Z(cnpj), Z(assinatura))
                 : Linux.AssociarAssinatura(numeroSessao, Z(codigoAtivacao),
                                            Z(cnpj), Z(assinatura));
    }
    public static IntPtr AtualizarSoftwareSAT(int numeroSessao,
                                              string codigoAtivacao) {
      return NoWindows
                 ? Win.AtualizarSoftwareSAT(numeroSessao, Z(codigoAtivacao))
                 : Linux.AtualizarSoftwareSAT(numeroSessao, Z(codigoAtivacao));
    }
    public static IntPtr BloquearSAT(int numeroSessao, string codigoAtivacao) {
      return NoWindows ? Win.BloquearSAT(numeroSessao, Z(codigoAtivacao))
                       : Linux.BloquearSAT(numeroSessao, Z(codigoAtivacao));
    }
    public static IntPtr DesbloquearSAT(int numeroSessao,
                                        string codigoAtivacao) {
      return NoWindows ? Win.DesbloquearSAT(numeroSessao, Z(codigoAtivacao))
                       : Linux.DesbloquearSAT(numeroSessao, Z(codigoAtivacao));
    }
    public static IntPtr CancelarUltimaVenda(int numeroSessao,
                                             string codigoAtivacao,
                                             string chave,
                                             string dadosCancelamento) {
      return NoWindows
                 ? Win.CancelarUltimaVenda(numeroSessao, Z(codigoAtivacao),
                                           Z(chave),
                                           Documento(dadosCancelamento))
                 : Linux.CancelarUltimaVenda(numeroSessao, Z(codigoAtivacao),
                                             Z(chave),
                                             Documento(dadosCancelamento));
    }
    public static IntPtr ComunicarCertificadoICPBRASIL(int numeroSessao,
                                                       string codigoAtivacao,
                                                       string certificado) {
      return NoWindows ? Win.ComunicarCertificadoICPBRASIL(
                             numeroSessao, Z(codigoAtivacao), Z(certificado))
                       : Linux.ComunicarCertificadoICPBRASIL(
                             numeroSessao, Z(codigoAtivacao), Z(certificado));
    }
    public static IntPtr ConfigurarInterfaceDeRede(int numeroSessao,
                                                   string codigoAtivacao,
                                                   string dadosConfiguracao) {
      return NoWindows
                 ? Win.ConfigurarInterfaceDeRede(
                       numeroSessao, Z(codigoAtivacao), Z(dadosConfiguracao))
                 : Linux.ConfigurarInterfaceDeRede(
                       numeroSessao, Z(codigoAtivacao), Z(dadosConfiguracao));
    }
    public static IntPtr ConsultarNumeroSessao(int numeroSessao,
                                               string codigoAtivacao,
                                               int sessaoConsultada) {
      return NoWindows ? Win.ConsultarNumeroSessao(
                             numeroSessao, Z(codigoAtivacao), sessaoConsultada)
                       : Linux.ConsultarNumeroSessao(
                             numeroSessao, Z(codigoAtivacao), sessaoConsultada);
    }
    public static IntPtr ExtrairLogs(int numeroSessao, string codigoAtivacao) {
      return NoWindows ? Win.ExtrairLogs(numeroSessao, Z(codigoAtivacao))
                       : Linux.ExtrairLogs(numeroSessao, Z(codigoAtivacao));
    }
    public static IntPtr TesteFimAFim(int numeroSessao, string codigoAtivacao,
                                      string dadosVenda) {
      return NoWindows ? Win.TesteFimAFim(numeroSessao, Z(codigoAtivacao),
                                          Documento(dadosVenda))
                       : Linux.TesteFimAFim(numeroSessao, Z(codigoAtivacao),
                                            Documento(dadosVenda));
    }
    public static IntPtr TrocarCodigoDeAtivacao(int numeroSessao,
                                                string codigoAtivacao,
                                                int opcao, string novoCodigo,
                                                string confirmacaoNovoCodigo) {
      return NoWindows
                 ? Win.TrocarCodigoDeAtivacao(numeroSessao, Z(codigoAtivacao),
                                              opcao, Z(novoCodigo),
                                              Z(confirmacaoNovoCodigo))
                 : Linux.TrocarCodigoDeAtivacao(numeroSessao, Z(codigoAtivacao),
                                                opcao, Z(novoCodigo),
                                                Z(confirmacaoNovoCodigo));
    }
    public static IntPtr ConsultarUltimaSessaoFiscal(int numeroSessao,
                                                     string codigoAtivacao) {
      return NoWindows ? Win.ConsultarUltimaSessaoFiscal(numeroSessao,
                                                         Z(codigoAtivacao))
                       : Linux.ConsultarUltimaSessaoFiscal(numeroSessao,
                                                           Z(codigoAtivacao));
    }
    public static IntPtr Base64ToAscii() {
      return NoWindows ? Win.Base64ToAscii() : Linux.Base64ToAscii();
    }
    public static int GeraNumeroSessao() {
      return NoWindows ? Win.GeraNumeroSessao() : Linux.GeraNumeroSessao();
    }
    public static void ConfiguraTimeout(int valor) {
      if (NoWindows)
        Win.ConfiguraTimeout(valor);
      else
        Linux.ConfiguraTimeout(valor);
    }
    // A new block (see LiberaBloco), or IntPtr.Zero when no SAT matches.
    public static IntPtr GetPortaSAT(string numeroSerie, int numeroSessao,
                                     string codigoAtivacao) {
      return NoWindows ? Win.GetPortaSAT(Z(numeroSerie), numeroSessao,
                                         Z(codigoAtivacao))
                       : Linux.GetPortaSAT(Z(numeroSerie), numeroSessao,
                                           Z(codigoAtivacao));
    }
    // A new block "serie:porta;..." (see LiberaBloco), or IntPtr.Zero.
    public static IntPtr GetMapaPortasSAT(string codigoAtivacao) {
      return NoWindows ? Win.GetMapaPortasSAT(Z(codigoAtivacao))
                       : Linux.GetMapaPortasSAT(Z(codigoAtivacao));
    }

    // The same declarations under each platform's library name. A runtime
    // binds an import on its first call, so the other platform's library is
    // never looked for.
    static class Win {
      const string B = "satqelmo.dll";
      const CallingConvention C = CallingConvention.Winapi;

      [DllImport("kernel32.dll")]
      internal static extern IntPtr GlobalFree(IntPtr bloco);
      [DllImport("kernel32.dll", CharSet = CharSet.Unicode,
                 SetLastError = true)]
      internal static extern IntPtr LoadLibraryW(string caminho);

      [DllImport(B, CallingConvention = C)]
      internal static extern int AbreSerialSAT(int porta, int a2, int a3,
                                               int a4, int a5);
      [DllImport(B, CallingConvention = C)]
      internal static extern int CloseSerial();
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr CodigoErro(ref RegistroErro destino);
      [DllImport(B, CallingConvention = C)]
      internal static extern void ArquivoLog(byte[] nome);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr ConsultarSAT(int numeroSessao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr ConsultarStatusOperacional(
          int numeroSessao, byte[] codigoAtivacao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr EnviarDadosVenda(int numeroSessao,
                                                     byte[] codigoAtivacao,
                                                     byte[] dadosVenda);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr AtivarSAT(int numeroSessao, int subComando,
                                              byte[] codigoAtivacao,
                                              byte[] cnpj, int codigoUF);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr AssociarAssinatura(int numeroSessao,
                                                       byte[] codigoAtivacao,
                                                       byte[] cnpj,
                                                       byte[] assinatura);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr AtualizarSoftwareSAT(int numeroSessao,
                                                         byte[] codigoAtivacao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr BloquearSAT(int numeroSessao,
                                                byte[] codigoAtivacao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr DesbloquearSAT(int numeroSessao,
                                                   byte[] codigoAtivacao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr CancelarUltimaVenda(
          int numeroSessao, byte[] codigoAtivacao, byte[] chave,
          byte[] dadosCancelamento);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr ComunicarCertificadoICPBRASIL(
          int numeroSessao, byte[] codigoAtivacao, byte[] certificado);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr ConfigurarInterfaceDeRede(
          int numeroSessao, byte[] codigoAtivacao, byte[] dadosConfiguracao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr ConsultarNumeroSessao(int numeroSessao,
                                                          byte[] codigoAtivacao,
                                                          int sessaoConsultada);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr ExtrairLogs(int numeroSessao,
                                                byte[] codigoAtivacao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr TesteFimAFim(int numeroSessao,
                                                 byte[] codigoAtivacao,
                                                 byte[] dadosVenda);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr TrocarCodigoDeAtivacao(
          int numeroSessao, byte[] codigoAtivacao, int opcao, byte[] novoCodigo,
          byte[] confirmacaoNovoCodigo);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr ConsultarUltimaSessaoFiscal(
          int numeroSessao, byte[] codigoAtivacao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr Base64ToAscii();
      [DllImport(B, CallingConvention = C)]
      internal static extern int GeraNumeroSessao();
      [DllImport(B, CallingConvention = C)]
      internal static extern void ConfiguraTimeout(int valor);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr GetPortaSAT(byte[] numeroSerie,
                                                int numeroSessao,
                                                byte[] codigoAtivacao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr GetMapaPortasSAT(byte[] codigoAtivacao);
    }

    static class Linux {
      const string B = "libsatqelmo.so.0";
      const CallingConvention C = CallingConvention.Winapi;

      [DllImport("libc.so.6")]
      internal static extern void free(IntPtr bloco);

      [DllImport(B, CallingConvention = C)]
      internal static extern int AbreSerialSAT(int porta, int a2, int a3,
                                               int a4, int a5);
      [DllImport(B, CallingConvention = C)]
      internal static extern int CloseSerial();
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr CodigoErro(ref RegistroErro destino);
      [DllImport(B, CallingConvention = C)]
      internal static extern void ArquivoLog(byte[] nome);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr ConsultarSAT(int numeroSessao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr ConsultarStatusOperacional(
          int numeroSessao, byte[] codigoAtivacao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr EnviarDadosVenda(int numeroSessao,
                                                     byte[] codigoAtivacao,
                                                     byte[] dadosVenda);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr AtivarSAT(int numeroSessao, int subComando,
                                              byte[] codigoAtivacao,
                                              byte[] cnpj, int codigoUF);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr AssociarAssinatura(int numeroSessao,
                                                       byte[] codigoAtivacao,
                                                       byte[] cnpj,
                                                       byte[] assinatura);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr AtualizarSoftwareSAT(int numeroSessao,
                                                         byte[] codigoAtivacao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr BloquearSAT(int numeroSessao,
                                                byte[] codigoAtivacao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr DesbloquearSAT(int numeroSessao,
                                                   byte[] codigoAtivacao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr CancelarUltimaVenda(
          int numeroSessao, byte[] codigoAtivacao, byte[] chave,
          byte[] dadosCancelamento);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr ComunicarCertificadoICPBRASIL(
          int numeroSessao, byte[] codigoAtivacao, byte[] certificado);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr ConfigurarInterfaceDeRede(
          int numeroSessao, byte[] codigoAtivacao, byte[] dadosConfiguracao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr ConsultarNumeroSessao(int numeroSessao,
                                                          byte[] codigoAtivacao,
                                                          int sessaoConsultada);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr ExtrairLogs(int numeroSessao,
                                                byte[] codigoAtivacao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr TesteFimAFim(int numeroSessao,
                                                 byte[] codigoAtivacao,
                                                 byte[] dadosVenda);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr TrocarCodigoDeAtivacao(
          int numeroSessao, byte[] codigoAtivacao, int opcao, byte[] novoCodigo,
          byte[] confirmacaoNovoCodigo);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr ConsultarUltimaSessaoFiscal(
          int numeroSessao, byte[] codigoAtivacao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr Base64ToAscii();
      [DllImport(B, CallingConvention = C)]
      internal static extern int GeraNumeroSessao();
      [DllImport(B, CallingConvention = C)]
      internal static extern void ConfiguraTimeout(int valor);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr GetPortaSAT(byte[] numeroSerie,
                                                int numeroSessao,
                                                byte[] codigoAtivacao);
      [DllImport(B, CallingConvention = C)]
      internal static extern IntPtr GetMapaPortasSAT(byte[] codigoAtivacao);
    }
  }

}
