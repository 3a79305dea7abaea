{ The Delphi unit's bitness check on the two Windows DLLs, as the C#
  binding's (arquitetura.cs):
    arquitetura DLL32 DLL64 OUTRO PASTA32 PASTA64 }
program arquitetura;

{$MODE DELPHI}
{$H+}

uses
  cwstring, { the messages' accents in the terminal's UTF-8 }
  SysUtils,
  satqelmo;

var
  falhas: Integer = 0;

procedure Confere(const caso, erro, esperado: string);
var
  certo: Boolean;
begin
  if esperado = '' then
    certo := erro = ''
  else
    certo := Pos(esperado, erro) > 0;
  if erro = '' then
    WriteLn(caso, ': aceita')
  else
    WriteLn(caso, ': ', erro);
  if not certo then
  begin
    WriteLn('arquitetura.dpr: FALHA: ', caso, ': esperado ', esperado);
    Inc(falhas);
  end;
end;

var
  bits: Integer;
  alheia: string;
begin
  Confere('32 bits, processo de 32', ErroArquiteturaSat(ParamStr(1), 32), '');
  Confere('64 bits, processo de 64', ErroArquiteturaSat(ParamStr(2), 64), '');
  Confere('32 bits, processo de 64', ErroArquiteturaSat(ParamStr(1), 64),
    'use a satqelmo.dll da pasta ' + ParamStr(5) + ' ');
  Confere('64 bits, processo de 32', ErroArquiteturaSat(ParamStr(2), 32),
    'use a satqelmo.dll da pasta ' + ParamStr(4) + ' ');
  Confere('nenhuma DLL', ErroArquiteturaSat(ParamStr(3), 64), 'uma DLL do Windows');
  bits := SizeOf(Pointer) * 8;
  if bits = 64 then
    alheia := ParamStr(1)
  else
    alheia := ParamStr(2);
  try
    ConfereArquiteturaSat(alheia);
    Confere('este processo, a outra DLL', '', 'ESatArquitetura');
  except
    on e: ESatArquitetura do
      Confere('este processo, a outra DLL', e.Message, 'bits: use a satqelmo.dll');
  end;
  if falhas <> 0 then
    Halt(1);
end.
