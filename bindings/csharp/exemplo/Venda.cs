// A point of sale in a few lines of C#: queries the SAT, sells a CF-e, shows
// the decoded receipt, cancels the sale, maps the ports and reads the error
// record.
//
//   mcs -out:venda.exe ../Satqelmo.cs Venda.cs
//   mono venda.exe PORTA CODIGO      (Windows: venda.exe PORTA CODIGO)
//
// PORTA is the number of the SAT's COM port, CODIGO its activation code.

using System;
using System.Text;
using Satqelmo;

static class Venda {
  // The development kit's values: the emitter the SAT was activated for and
  // the software house it is associated with. The sale pays its total.
  const string SoftwareHouse =
      "<CNPJ>16716114000172</CNPJ>" +
      "<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>";
  // Sent in UTF-8, as the binding sends every document.
  const string Produto = "P\u00c3O DE QUEIJO";
  const string DadosVenda =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
      "<CFe versao=\"0.07\"><infCFe versaoDadosEnt=\"0.07\"><ide>" +
      SoftwareHouse + "<numeroCaixa>001</numeroCaixa></ide>" +
      "<emit><CNPJ>08723218000186</CNPJ><IE>149626224113</IE>" +
      "<indRatISSQN>N</indRatISSQN></emit><dest/>" +
      "<det nItem=\"1\"><prod><cProd>0001</cProd>" +
      "<xProd>" + Produto + "</xProd><NCM>19052090</NCM><CFOP>5102</CFOP>" +
      "<uCom>kg</uCom><qCom>1.0000</qCom><vUnCom>10.50</vUnCom>" +
      "<indRegra>A</indRegra></prod><imposto><ICMS><ICMSSN102><Orig>0</Orig>" +
      "<CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISSN><CST>49</CST>" +
      "</PISSN></PIS><COFINS><COFINSSN><CST>49</CST></COFINSSN></COFINS>" +
      "</imposto></det><total/><pgto><MP><cMP>01</cMP><vMP>10.50</vMP></MP>" +
      "</pgto></infCFe></CFe>";

  static int Falha(string oQue, string[] campos) {
    var erro = Sat.CodigoErro();
    Console.WriteLine("{0}: {1} (CodigoErro {2}: {3})", oQue,
                      string.Join("|", campos), erro.Codigo, erro.Texto());
    return 1;
  }

  static int Main(string[] args) {
    if (args.Length != 2) {
      Console.WriteLine("uso: venda.exe PORTA CODIGO");
      return 2;
    }
    int porta = int.Parse(args[0]);
    string codigo = args[1];
    Sat.AbreSerialSAT(porta, 0, 0, 0, 0);

    var consulta = Sat.Campos(Sat.ConsultarSAT(Sat.GeraNumeroSessao()));
    if (consulta[1] != "08000")
      return Falha("ConsultarSAT", consulta);
    Console.WriteLine("ConsultarSAT: {0} {1}", consulta[1], consulta[2]);

    var venda = Sat.Campos(
        Sat.EnviarDadosVenda(Sat.GeraNumeroSessao(), codigo, DadosVenda));
    if (venda.Length != 12 || venda[1] != "06000")
      return Falha("venda recusada", venda);
    string chave = venda[8];
    Console.WriteLine("venda: {0} {1} chave {2} total {3}", venda[1], venda[3],
                      chave, venda[9]);
    var erro = Sat.CodigoErro();
    Console.WriteLine("CodigoErro: {0} {1}", erro.Codigo,
                      erro.Texto().Replace("\n", " "));

    // The authorised CF-e, decoded from the reply: UTF-8, as it went.
    string cfe = Sat.Texto(Sat.Base64ToAscii(), Encoding.UTF8).TrimEnd();
    Console.WriteLine("CF-e autorizado: {0} caracteres", cfe.Length);
    if (!cfe.EndsWith("</CFe>") || !cfe.Contains(chave.Substring(3)) ||
        !cfe.Contains("<xProd>" + Produto + "</xProd>")) {
      Console.WriteLine("CF-e inesperado: {0}", cfe);
      return 1;
    }

    string cancelamento =
        "<CFeCanc><infCFe chCanc=\"" + chave + "\"><ide>" + SoftwareHouse +
        "<numeroCaixa>001</numeroCaixa></ide><emit/><dest/><total/>" +
        "<infAdic/></infCFe></CFeCanc>";
    var cancelada = Sat.Campos(Sat.CancelarUltimaVenda(
        Sat.GeraNumeroSessao(), codigo, chave, cancelamento));
    if (cancelada.Length != 12 || cancelada[1] != "07000")
      return Falha("cancelamento recusado", cancelada);
    string canc = Sat.Texto(Sat.Base64ToAscii(), Encoding.UTF8);
    Console.WriteLine("cancelamento: {0} {1}", cancelada[1], cancelada[3]);
    if (!canc.Contains(chave.Substring(3))) {
      Console.WriteLine("CFeCanc inesperado: {0}", canc);
      return 1;
    }

    // Which port carries which SAT: a block the host releases.
    string mapa = Sat.LeBloco(Sat.GetMapaPortasSAT(codigo));
    Console.WriteLine("GetMapaPortasSAT: {0}", mapa ?? "(nenhum SAT)");
    if (mapa == null || !mapa.EndsWith(";"))
      return 1;

    // A port that does not exist (the next command opens the port named
    // last): the transport code and message.
    Sat.CloseSerial();
    Sat.AbreSerialSAT(porta + 1, 0, 0, 0, 0);
    var semPorta = Sat.Campos(Sat.ConsultarSAT(Sat.GeraNumeroSessao()));
    erro = Sat.CodigoErro();
    Console.WriteLine("COM{0}: {1}, CodigoErro {2}: {3}", porta + 1,
                      semPorta[1], erro.Codigo, erro.Texto());
    return semPorta[1] == "9999" && erro.Codigo == 1 ? 0 : 1;
  }
}
