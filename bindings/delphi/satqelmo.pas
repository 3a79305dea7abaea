{ satqelmo for Delphi and Free Pascal (Delphi mode): every export of
  satqelmo.dll (32-bit and 64-bit Windows) and of libsatqelmo.so.0 (Linux),
  in one unit to add to a project.

  Each command blocks for one exchange with the device and returns the
  address of the library's one static reply buffer, valid until the next
  command: a PAnsiChar, never to be freed. The library's own messages are
  Latin-1 and the device's texts come as the device sent them: read a reply
  with RespostaSat, which copies its bytes into a string of code page 1252
  (Windows-1252). Text arguments are zero-terminated byte texts in the same
  code page; nil is taken as an empty text.

  The exports are stdcall on Windows and cdecl elsewhere. The library keeps
  one port, one reply buffer and one error record per process: call one
  command at a time. }
unit satqelmo;

{$IFDEF FPC}
  {$MODE DELPHI}
  {$H+}
{$ENDIF}

interface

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

{ The exports, each under its own name and with its own arguments (see
  satqelmo.h beside each export for what it sends, its time limit and what
  reaches CodigoErro). }

function AbreSerialSAT(porta, a2, a3, a4, a5: Integer): Integer;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function CloseSerial: Integer;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function CodigoErro(var destino: TRegistroErroSat): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
procedure ArquivoLog(nome: PAnsiChar);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function ConsultarSAT(numeroSessao: Integer): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function ConsultarStatusOperacional(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function EnviarDadosVenda(numeroSessao: Integer;
  codigoAtivacao, dadosVenda: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function AtivarSAT(numeroSessao, subComando: Integer;
  codigoAtivacao, cnpj: PAnsiChar; codigoUF: Integer): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function AssociarAssinatura(numeroSessao: Integer;
  codigoAtivacao, cnpj, assinatura: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function AtualizarSoftwareSAT(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function BloquearSAT(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function DesbloquearSAT(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function CancelarUltimaVenda(numeroSessao: Integer;
  codigoAtivacao, chave, dadosCancelamento: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function ComunicarCertificadoICPBRASIL(numeroSessao: Integer;
  codigoAtivacao, certificado: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function ConfigurarInterfaceDeRede(numeroSessao: Integer;
  codigoAtivacao, dadosConfiguracao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function ConsultarNumeroSessao(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar; sessaoConsultada: Integer): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function ExtrairLogs(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function TesteFimAFim(numeroSessao: Integer;
  codigoAtivacao, dadosVenda: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function TrocarCodigoDeAtivacao(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar; opcao: Integer;
  novoCodigo, confirmacaoNovoCodigo: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function ConsultarUltimaSessaoFiscal(numeroSessao: Integer;
  codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function Base64ToAscii: PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
function GeraNumeroSessao: Integer;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
procedure ConfiguraTimeout(valor: Integer);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
{ A new block with the port name (see LiberaBlocoSat), nil when no SAT has
  the serial number. }
function GetPortaSAT(numeroSerie: PAnsiChar; numeroSessao: Integer;
  codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;
{ A new block "serie:porta;..." (see LiberaBlocoSat), nil for no SAT. }
function GetMapaPortasSAT(codigoAtivacao: PAnsiChar): PAnsiChar;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external BibliotecaSat;

{ A reply's bytes, in code page 1252; empty for nil. }
function RespostaSat(resposta: PAnsiChar): TextoSat;

{ The message of an error record. }
function MensagemErroSat(const registro: TRegistroErroSat): TextoSat;

{ Releases a block of GetMapaPortasSAT or GetPortaSAT: GlobalFree on Windows,
  the C library's free elsewhere (never FreeMem: the library does not use
  Pascal's memory manager). nil is left alone. }
procedure LiberaBlocoSat(bloco: PAnsiChar);

{ The text of such a block, which it then releases. }
function LeBlocoSat(bloco: PAnsiChar): TextoSat;

implementation

{$IFDEF MSWINDOWS}
function GlobalFree(bloco: Pointer): Pointer; stdcall;
  external 'kernel32.dll' name 'GlobalFree';
{$ELSE}
procedure free(bloco: Pointer); cdecl; external 'libc.so.6' name 'free';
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

end.
