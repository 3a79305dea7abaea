{ satqelmo for Delphi and Free Pascal (Delphi mode): every export of
  satqelmo.dll (32-bit and 64-bit Windows) and of libsatqelmo.so.0 (Linux),
  in one unit to add to a project.

  Each command blocks for one exchange with the device and returns the
  address of the library's one static reply buffer, valid until the next
  command: a PAnsiChar, never to be freed. The library's own messages are
  Latin-1 and the device's texts come as the device sent them: read a reply
  with RespostaSat, which copies its bytes into a string of code page 1252
  (Windows-1252). Text arguments are zero-terminated byte texts in the same
  code page (TextoSat), but for the sale and cancellation documents (and
  TesteFimAFim's), which go as UTF-8 (XmlSat): the SAT takes documents in
  UTF-8 alone (SEFAZ-SP's filling guide), and the authorised CF-e comes back
  in it (read it with RespostaXmlSat). nil is taken as an empty text.

  The exports are stdcall on Windows and cdecl elsewhere. The library keeps
  one port, one reply buffer and one error record per process: call one
  command at a time.

  On Windows the unit checks the satqelmo.dll beside the program against
  the process's bitness (the machine field of its PE header) when the
  program starts, and CarregaSat checks a DLL given by path before loading
  it: a DLL of the other bitness raises ESatArquitetura, whose message names
  the folder to use (satqelmo-<version>-win32 or -win64). Delphi 2010 and
  later load the DLL at its first call ("delayed"), after that check; Delphi
  2009 (which builds 32-bit programs only) and Free Pascal link it as the
  program starts, before any check can run.

  AbreSerialSAT(n, ...) names the port COMn for the next command: while
  another port is open, it closes that one, and the next command opens COMn;
  naming the port already open changes nothing. }
unit satqelmo;

{$IFDEF FPC}
  {$MODE DELPHI}
  {$H+}
{$ENDIF}
{$IFNDEF FPC}{$IFDEF MSWINDOWS}{$IF CompilerVersion >= 21}
  {$DEFINE SAT_ATRASADO}
{$IFEND}{$ENDIF}{$ENDIF}

interface

uses
  SysUtils;

const
{$IFDEF MSWINDOWS}
  BibliotecaSat = 'satqelmo.dll';
{$ELSE}
  BibliotecaSat = 'libsatqelmo.so.0';
{$ENDIF}

type
  { The 804-byte record that CodigoErro copies: the transport code (0 the
    device answered, 1 the port could not be opened or the request was
    refused, 32768 no reply in time, 32769 the request could not be
    written), then an 800-byte zero-terminated message. }
  TRegistroErroSat = packed record
    Codigo: Integer;
    Mensagem: array[0..799] of AnsiChar;
  end;

{$IF SizeOf(TRegistroErroSat) <> 804}
  {$MESSAGE ERROR 'TRegistroErroSat must have the 804 bytes of the record'}
{$IFEND}

type
  { Windows-1252 bytes, as the library reads and writes them. }
  TextoSat = type AnsiString(1252);
  { UTF-8 bytes: the documents, as the SAT takes them
    (EnviarDadosVenda(s, PAnsiChar(codigo), PAnsiChar(XmlSat(venda)))). }
  XmlSat = type AnsiString(65001);

{ The exports, each under its own name and with its own arguments (see
  satqelmo.h beside each export for what it sends, its time limit and what
  reaches CodigoErro). }

function AbreSerialSAT(porta, a2, a3, a4, a5: Integer): Integer;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function CloseSerial: Integer;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function CodigoErro(var destino: TRegistroErroSat): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
procedure ArquivoLog(nome: PAnsiChar);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function ConsultarSAT(numeroSessao: Integer): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function ConsultarStatusOperacional(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function EnviarDadosVenda(numeroSessao: Integer;
  codigoAtivacao, dadosVenda: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function AtivarSAT(numeroSessao, subComando: Integer;
  codigoAtivacao, cnpj: PAnsiChar; codigoUF: Integer): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function AssociarAssinatura(numeroSessao: Integer;
  codigoAtivacao, cnpj, assinatura: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function AtualizarSoftwareSAT(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function BloquearSAT(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function DesbloquearSAT(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function CancelarUltimaVenda(numeroSessao: Integer;
  codigoAtivacao, chave, dadosCancelamento: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function ComunicarCertificadoICPBRASIL(numeroSessao: Integer;
  codigoAtivacao, certificado: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function ConfigurarInterfaceDeRede(numeroSessao: Integer;
  codigoAtivacao, dadosConfiguracao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function ConsultarNumeroSessao(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar; sessaoConsultada: Integer): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function ExtrairLogs(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function TesteFimAFim(numeroSessao: Integer;
  codigoAtivacao, dadosVenda: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function TrocarCodigoDeAtivacao(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar; opcao: Integer;
  novoCodigo, confirmacaoNovoCodigo: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function ConsultarUltimaSessaoFiscal(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function Base64ToAscii: PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
function GeraNumeroSessao: Integer;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
procedure ConfiguraTimeout(valor: Integer);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
{ A new block with the port name (see LiberaBlocoSat), nil when no SAT has
  the serial number. }
function GetPortaSAT(numeroSerie: PAnsiChar; numeroSessao: Integer;
  codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};
{ A new block "serie:porta;..." (see LiberaBlocoSat), nil for no SAT. }
function GetMapaPortasSAT(codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat {$IFDEF SAT_ATRASADO}delayed{$ENDIF};

type
  { A satqelmo.dll of the other bitness than the process's. }
  ESatArquitetura = class(Exception);

{ Why the DLL at `caminho` cannot serve a process of `bitsProcesso` bits
  (32 or 64), naming the folder to use; empty when it can. }
function ErroArquiteturaSat(const caminho: string;
  bitsProcesso: Integer): string;

{ Raises ESatArquitetura with those words when the DLL at `caminho` cannot
  serve this process. }
procedure ConfereArquiteturaSat(const caminho: string);

{$IFDEF MSWINDOWS}
{ Loads the DLL at `caminho` after checking its bitness; every later call
  goes to it (Delphi 2010 and later: call it before the first export). }
procedure CarregaSat(const caminho: string);
{$ENDIF}

{ A reply's bytes, in code page 1252; empty for nil. }
function RespostaSat(resposta: PAnsiChar): TextoSat;

{ A document's bytes (Base64ToAscii's CF-e), in UTF-8; empty for nil. }
function RespostaXmlSat(resposta: PAnsiChar): XmlSat;

{ The message of an error record. }
function MensagemErroSat(const registro: TRegistroErroSat): TextoSat;

{ Releases a block of GetMapaPortasSAT or GetPortaSAT: GlobalFree on Windows,
  the C library's free elsewhere (never FreeMem: the library does not use
  Pascal's memory manager). nil is left alone. }
procedure LiberaBlocoSat(bloco: PAnsiChar);

{ The text of such a block, which it then releases. }
function LeBlocoSat(bloco: PAnsiChar): TextoSat;

implementation

uses
  Classes;

{$IFDEF MSWINDOWS}
function GlobalFree(bloco: Pointer): Pointer; stdcall;
  external 'kernel32.dll' name 'GlobalFree';
function LoadLibraryW(caminho: PWideChar): THandle; stdcall;
  external 'kernel32.dll' name 'LoadLibraryW';
{$ELSE}
procedure free(bloco: Pointer); cdecl; external 'libc.so.6' name 'free';
{$ENDIF}

{ The machine field of a PE file's header; -1 when the file is none. }
function MaquinaPE(const caminho: string): Integer;
var
  f: TFileStream;
  mz, maquina: Word;
  pe, assinatura: Cardinal;
begin
  Result := -1;
  try
    f := TFileStream.Create(caminho, fmOpenRead or fmShareDenyNone);
  except
    on EStreamError do
      Exit;
  end;
  try
    if (f.Size < $40) or (f.Read(mz, 2) <> 2) or (mz <> $5A4D) then
      Exit;
    f.Position := $3C;
    if (f.Read(pe, 4) <> 4) or (Int64(pe) > f.Size - 6) then
      Exit;
    f.Position := pe;
    if (f.Read(assinatura, 4) <> 4) or (assinatura <> $00004550) or
      (f.Read(maquina, 2) <> 2) then
      Exit;
    Result := maquina;
  finally
    f.Free;
  end;
end;

{ The accented letters of the messages, as characters: the same in Delphi's
  Unicode strings and, converted by the widestring manager (cwstring on
  Linux), in Free Pascal's. }
const
  aTil = WideChar($E3);
  eAgudo = WideChar($E9);
  aAgudo = WideChar($E1);

{ The ready folder of `bits`: the sibling of the folder the DLL is in when
  that is a ready folder (or its simulador), else by its pattern. }
function PastaSat(const caminho: string; bits: Integer): UnicodeString;
var
  pasta, nome, sub, fim: string;
begin
  pasta := ExcludeTrailingPathDelimiter(ExtractFilePath(ExpandFileName(caminho)));
  nome := ExtractFileName(pasta);
  sub := '';
  if nome = 'simulador' then
  begin
    sub := PathDelim + 'simulador';
    nome := ExtractFileName(ExtractFileDir(pasta));
  end;
  fim := Copy(nome, Length(nome) - 5, 6);
  if (Copy(nome, 1, 9) = 'satqelmo-') and ((fim = '-win32') or (fim = '-win64')) then
    Result := UnicodeString(Copy(nome, 1, Length(nome) - 5) + 'win' +
      IntToStr(bits) + sub)
  else
    Result := 'satqelmo-<vers' + aTil + 'o>-win' + UnicodeString(IntToStr(bits) + sub);
end;

function ErroArquiteturaSat(const caminho: string;
  bitsProcesso: Integer): string;
var
  maquina, bits: Integer;
  m, arquivo: UnicodeString;
begin
  maquina := MaquinaPE(caminho);
  arquivo := UnicodeString(caminho);
  case maquina of
    $014C: bits := 32;
    $8664: bits := 64;
  else
    bits := 0;
  end;
  if bits = bitsProcesso then
    m := ''
  else if maquina < 0 then
    m := arquivo + ' n' + aTil + 'o ' + eAgudo + ' uma DLL do Windows.'
  else if bits = 0 then
    m := arquivo + ' ' + eAgudo + ' de outra arquitetura (m' + aAgudo +
      'quina $' + UnicodeString(IntToHex(maquina, 4)) +
      '): use a satqelmo.dll da pasta ' + PastaSat(caminho, bitsProcesso) + '.'
  else
    m := arquivo + ' ' + eAgudo + ' a DLL de ' + UnicodeString(IntToStr(bits)) +
      ' bits, e este processo ' + eAgudo + ' de ' +
      UnicodeString(IntToStr(bitsProcesso)) +
      ' bits: use a satqelmo.dll da pasta ' + PastaSat(caminho, bitsProcesso) +
      ' (ou gere o programa para Win' + UnicodeString(IntToStr(bits)) +
      ' para usar esta).';
  Result := string(m);
end;

procedure ConfereArquiteturaSat(const caminho: string);
var
  erro: string;
begin
  erro := ErroArquiteturaSat(caminho, SizeOf(Pointer) * 8);
  if erro <> '' then
    raise ESatArquitetura.Create(erro);
end;

{$IFDEF MSWINDOWS}
procedure CarregaSat(const caminho: string);
var
  completo: string;
begin
  completo := ExpandFileName(caminho);
  ConfereArquiteturaSat(completo);
  if LoadLibraryW(PWideChar(WideString(completo))) = 0 then
    raise EOSError.Create(completo + ': LoadLibrary falhou (erro ' +
      IntToStr(GetLastOSError) + ')');
end;
{$ENDIF}

function RespostaSat(resposta: PAnsiChar): TextoSat;
var
  n: Integer;
begin
  Result := '';
  if resposta = nil then
    Exit;
  n := 0;
  while resposta[n] <> #0 do
    Inc(n);
  SetLength(Result, n);
  if n > 0 then
    Move(resposta^, Result[1], n);
end;

function RespostaXmlSat(resposta: PAnsiChar): XmlSat;
var
  n: Integer;
begin
  Result := '';
  if resposta = nil then
    Exit;
  n := 0;
  while resposta[n] <> #0 do
    Inc(n);
  SetLength(Result, n);
  if n > 0 then
    Move(resposta^, Result[1], n);
end;

function MensagemErroSat(const registro: TRegistroErroSat): TextoSat;
var
  n: Integer;
begin
  n := 0;
  while (n < Length(registro.Mensagem)) and (registro.Mensagem[n] <> #0) do
    Inc(n);
  SetLength(Result, n);
  if n > 0 then
    Move(registro.Mensagem[0], Result[1], n);
end;

procedure LiberaBlocoSat(bloco: PAnsiChar);
begin
  if bloco = nil then
    Exit;
{$IFDEF MSWINDOWS}
  GlobalFree(bloco);
{$ELSE}
  free(bloco);
{$ENDIF}
end;

function LeBlocoSat(bloco: PAnsiChar): TextoSat;
begin
  try
    Result := RespostaSat(bloco);
  finally
    LiberaBlocoSat(bloco);
  end;
end;

{$IFDEF MSWINDOWS}
initialization
  { The DLL that Windows takes first, the program's own folder's. }
  if FileExists(ExtractFilePath(ParamStr(0)) + BibliotecaSat) then
    ConfereArquiteturaSat(ExtractFilePath(ParamStr(0)) + BibliotecaSat);
{$ENDIF}
end.
