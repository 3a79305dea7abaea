// The line settings that the library gives the port, read back through a
// second handle on the same COM port. Wine allows that second open (Windows
// refuses it while the library holds the port), and its GetCommState reads
// the settings from the terminal that both handles share.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ambiente.h"
#include "biblioteca.h"

namespace {

std::string Caminho(int porta) { return "\\\\.\\COM" + std::to_string(porta); }

HANDLE AbreOutra(int porta) {
  return CreateFileA(Caminho(porta).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

using Linha = TesteDll;

TEST_F(Linha, So115200_8N1MudamOResto) {
  // Other settings first, as another program may have left them.
  HANDLE outra = AbreOutra(PortaSat());
  ASSERT_NE(outra, INVALID_HANDLE_VALUE) << GetLastError();
  DCB antes{};
  antes.DCBlength = sizeof antes;
  ASSERT_TRUE(GetCommState(outra, &antes));
  antes.BaudRate = CBR_9600;
  antes.ByteSize = 7;
  antes.Parity = EVENPARITY;
  antes.StopBits = TWOSTOPBITS;
  antes.XonChar = 0x05;
  antes.XoffChar = 0x06;
  ASSERT_TRUE(SetCommState(outra, &antes));
  CloseHandle(outra);

  dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0);
  ASSERT_EQ(CampoResposta(dll.ConsultarSAT(1), 1), "08000");

  // The library's handle is still open; read its settings beside it.
  outra = AbreOutra(PortaSat());
  ASSERT_NE(outra, INVALID_HANDLE_VALUE)
      << "a second open of the port is possible under Wine only";
  DCB depois{};
  depois.DCBlength = sizeof depois;
  ASSERT_TRUE(GetCommState(outra, &depois));
  CloseHandle(outra);
  EXPECT_EQ(depois.BaudRate, static_cast<DWORD>(CBR_115200));
  EXPECT_EQ(depois.ByteSize, 8);
  EXPECT_EQ(depois.Parity, NOPARITY);
  EXPECT_EQ(depois.StopBits, ONESTOPBIT);
  // Settings outside those four stay as they were.
  EXPECT_EQ(depois.XonChar, 0x05);
  EXPECT_EQ(depois.XoffChar, 0x06);
}

// The count of bytes queued on the port that each of the library's reads
// asks ClearCommError for (cbInQue), on a device's answer left unread.
TEST_F(Linha, BytesNaFilaDaPortaPeloClearCommError) {
  const std::string caminho = "\\\\.\\" + PortaSatArvore();
  HANDLE h = CreateFileA(caminho.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  ASSERT_TRUE(GetCommState(h, &dcb));
  dcb.BaudRate = CBR_115200;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  ASSERT_TRUE(SetCommState(h, &dcb));
  // The request frame of ConsultarSAT with session 1.
  const std::string payload = "000001|ConsultarSAT";
  std::string quadro("\x01\x00\x00\x00", 4);
  quadro += static_cast<char>(payload.size());
  quadro += std::string(3, '\0');
  quadro += payload;
  unsigned char soma = 0;
  for (std::size_t i = 1; i < quadro.size(); ++i) soma += quadro[i];
  quadro += static_cast<char>(soma);
  DWORD escritos = 0;
  ASSERT_TRUE(WriteFile(h, quadro.data(), static_cast<DWORD>(quadro.size()),
                        &escritos, nullptr));
  COMSTAT estado{};
  DWORD erros = 0;
  for (int i = 0; i < 100 && estado.cbInQue < 14; ++i) {
    Sleep(50);
    ASSERT_TRUE(ClearCommError(h, &erros, &estado));
  }
  EXPECT_GE(estado.cbInQue, 14u);
  // A read of that count returns at once with the whole frame.
  COMMTIMEOUTS imediatos{MAXDWORD, 0, 0, 0, 0};
  ASSERT_TRUE(SetCommTimeouts(h, &imediatos));
  std::string lido(estado.cbInQue, '\0');
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(h, lido.data(), estado.cbInQue, &n, nullptr));
  EXPECT_EQ(n, estado.cbInQue);
  EXPECT_EQ(lido[0], '\x01');
  EXPECT_NE(lido.find("000001|08000|"), std::string::npos);
  CloseHandle(h);
}

}  // namespace
