{ A point of sale in a few lines of Delphi: queries the SAT, sells a CF-e,
  shows the decoded receipt, cancels the sale, maps the ports and reads the
  error record.

    dcc32 -U.. venda.dpr             (Delphi, Windows)
    fpc -Mdelphi -Fu.. venda.dpr     (Free Pascal)
    venda PORTA CODIGO

  PORTA is the number of the SAT's COM port, CODIGO its activation code. }
program venda;

{$IFDEF FPC}
  {$MODE DELPHI}
  {$H+}
{$ENDIF}
{$IFDEF MSWINDOWS}{$APPTYPE CONSOLE}{$ENDIF}

uses
{$IFDEF FPC}{$IFDEF UNIX}
  cwstring, { the console's UTF-8 from the replies' code page 1252, and the
              documents' UTF-8 }
{$ENDIF}{$ENDIF}
  SysUtils,
  satqelmo in '../satqelmo.pas';

const
  { The development kit's values: the emitter the SAT was activated for and
    the software house it is associated with. The sale pays its total. }
  SoftwareHouse = '<CNPJ>16716114000172</CNPJ>' +
    '<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>';

{ The product, with an accented letter: sent in UTF-8, as the unit's
  documents go. }
function Produto: UnicodeString;
begin
  Result := 'P' + WideChar($C3) + 'O DE QUEIJO';
end;

function DadosVenda: UnicodeString;
begin
  Result := '<?xml version="1.0" encoding="UTF-8"?>' +
    '<CFe versao="0.07"><infCFe versaoDadosEnt="0.07"><ide>' + SoftwareHouse +
    '<numeroCaixa>001</numeroCaixa></ide>' +
    '<emit><CNPJ>08723218000186</CNPJ><IE>149626224113</IE>' +
    '<indRatISSQN>N</indRatISSQN></emit><dest/>' +
    '<det nItem="1"><prod><cProd>0001</cProd><xProd>' + Produto +
    '</xProd><NCM>19052090</NCM><CFOP>5102</CFOP><uCom>kg</uCom>' +
    '<qCom>1.0000</qCom><vUnCom>10.50</vUnCom><indRegra>A</indRegra></prod>' +
    '<imposto><ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102>' +
    '</ICMS><PIS><PISSN><CST>49</CST></PISSN></PIS><COFINS><COFINSSN>' +
    '<CST>49</CST></COFINSSN></COFINS></imposto></det><total/>' +
    '<pgto><MP><cMP>01</cMP><vMP>10.50</vMP></MP></pgto></infCFe></CFe>';
end;

type
  TCampos = array of TextoSat;

{ A reply's fields, as a host counts them. }
function Campos(const resposta: TextoSat): TCampos;
var
  i, inicio: Integer;
begin
  Result := nil;
  inicio := 1;
  for i := 1 to Length(resposta) + 1 do
    if (i > Length(resposta)) or (resposta[i] = '|') then
    begin
      SetLength(Result, Length(Result) + 1);
      Result[High(Result)] := Copy(resposta, inicio, i - inicio);
      inicio := i + 1;
    end;
end;

function Junta(const c: TCampos): TextoSat;
var
  i: Integer;
begin
  Result := '';
  for i := 0 to High(c) do
  begin
    if i > 0 then
      Result := Result + '|';
    Result := Result + c[i];
  end;
end;

function Falha(const oQue: string; const c: TCampos): Integer;
var
  erro: TRegistroErroSat;
begin
  CodigoErro(erro);
  WriteLn(oQue, ': ', Junta(c), ' (CodigoErro ', erro.Codigo, ': ',
    MensagemErroSat(erro), ')');
  Result := 1;
end;

function Executa(porta: Integer; const codigo: TextoSat): Integer;
var
  consulta, r, c, semPorta: TCampos;
  chave, mapa, mensagem: TextoSat;
  cfe, canc, cancelamento: XmlSat;
  erro: TRegistroErroSat;
begin
  AbreSerialSAT(porta, 0, 0, 0, 0);

  consulta := Campos(RespostaSat(ConsultarSAT(GeraNumeroSessao)));
  if consulta[1] <> '08000' then
    Exit(Falha('ConsultarSAT', consulta));
  WriteLn('ConsultarSAT: ', consulta[1], ' ', consulta[2]);

  r := Campos(RespostaSat(EnviarDadosVenda(GeraNumeroSessao,
    PAnsiChar(codigo), PAnsiChar(XmlSat(DadosVenda)))));
  if (Length(r) <> 12) or (r[1] <> '06000') then
    Exit(Falha('venda recusada', r));
  chave := r[8];
  WriteLn('venda: ', r[1], ' ', r[3], ' chave ', chave, ' total ', r[9]);
  CodigoErro(erro);
  mensagem := StringReplace(MensagemErroSat(erro), #10, ' ', [rfReplaceAll]);
  WriteLn('CodigoErro: ', erro.Codigo, ' ', mensagem);

  { The authorised CF-e, decoded from the reply: UTF-8, as it went. }
  cfe := RespostaXmlSat(Base64ToAscii);
  while (cfe <> '') and (cfe[Length(cfe)] <= ' ') do
    SetLength(cfe, Length(cfe) - 1);
  WriteLn('CF-e autorizado: ', Length(cfe), ' caracteres');
  if (Copy(cfe, Length(cfe) - 5, 6) <> '</CFe>') or
    (Pos(XmlSat(Copy(chave, 4, 44)), cfe) = 0) or
    (Pos(XmlSat('<xProd>' + Produto + '</xProd>'), cfe) = 0) then
  begin
    WriteLn('CF-e inesperado: ', cfe);
    Exit(1);
  end;

  cancelamento := XmlSat('<CFeCanc><infCFe chCanc="' + chave + '"><ide>' +
    SoftwareHouse + '<numeroCaixa>001</numeroCaixa></ide><emit/><dest/>' +
    '<total/><infAdic/></infCFe></CFeCanc>');
  c := Campos(RespostaSat(CancelarUltimaVenda(GeraNumeroSessao,
    PAnsiChar(codigo), PAnsiChar(chave), PAnsiChar(cancelamento))));
  if (Length(c) <> 12) or (c[1] <> '07000') then
    Exit(Falha('cancelamento recusado', c));
  canc := RespostaXmlSat(Base64ToAscii);
  WriteLn('cancelamento: ', c[1], ' ', c[3]);
  if Pos(XmlSat(Copy(chave, 4, 44)), canc) = 0 then
  begin
    WriteLn('CFeCanc inesperado: ', canc);
    Exit(1);
  end;

  { Which port carries which SAT: a block the host releases. }
  mapa := LeBlocoSat(GetMapaPortasSAT(PAnsiChar(codigo)));
  WriteLn('GetMapaPortasSAT: ', mapa);
  if (mapa = '') or (mapa[Length(mapa)] <> ';') then
    Exit(1);

  { A port that does not exist (the next command opens the port named
    last): the transport code and message. }
  CloseSerial;
  AbreSerialSAT(porta + 1, 0, 0, 0, 0);
  semPorta := Campos(RespostaSat(ConsultarSAT(GeraNumeroSessao)));
  CodigoErro(erro);
  WriteLn('COM', porta + 1, ': ', semPorta[1], ', CodigoErro ', erro.Codigo,
    ': ', MensagemErroSat(erro));
  if (semPorta[1] = '9999') and (erro.Codigo = 1) then
    Result := 0
  else
    Result := 1;
end;

begin
  if ParamCount <> 2 then
  begin
    WriteLn('uso: venda PORTA CODIGO');
    Halt(2);
  end;
  Halt(Executa(StrToInt(ParamStr(1)), TextoSat(ParamStr(2))));
end.
