// A scripted platform for the core's unit tests: an in-memory device, a
// virtual clock, a record of every call, and fault injection.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/plataforma.h"

struct Roteiro {
  // Paths that exist; an open of anything else fails.
  std::set<std::string> portasExistentes{"\\\\.\\COM3"};
  // Paths held by another process: their open fails.
  std::set<std::string> portasOcupadas;
  // What PlataformaMotivoSemPorta gives; empty: null.
  std::string motivoSemPorta;

  // Bytes waiting before the request is written (read by the drain, which
  // takes them with PlataformaLeDisponivel, as it takes what is left in
  // `leituras` and `repeticao`).
  std::deque<std::string> pendentes;
  // What the device sends after each write, in read-sized pieces: entry k
  // answers the k-th write. A write with no entry gets silence.
  std::deque<std::vector<std::string>> respostas;
  // Called on each write; may push into `leituras` directly (a device model).
  std::function<void(const std::string& quadro)> aoEscrever;
  // The same, told the path the port was opened with: one model per device.
  std::function<void(const std::string& caminho, const std::string& quadro)>
      aoEscreverNaPorta;
  // Pieces that the next reads return, one per read.
  std::deque<std::string> leituras;
  // After the pieces run out, every read returns this (a device that keeps
  // sending); empty means silence.
  std::string repeticao;

  // Virtual time on the monotonic clock: an empty read takes 100 ms, a read
  // with bytes this long.
  std::int64_t msPorLeituraComDados = 10;
  std::int64_t relogioMs = 1'000'000'000'000;
  HoraLocal hora{4, 7, 2016, 9, 5, 3, 7};

  std::uint32_t modem = kModemCts | kModemDsr;

  // Handles whose device is gone: reads give nothing, writes fail, and
  // PlataformaPortaPerdida says so. A new open is a new handle.
  std::set<PortaSerial> perdidas;
  // The device goes away right after it receives the next write.
  bool perdeAoEscrever = false;

  bool listaPortasFalha = false;
  std::vector<DispositivoPorta> portas;
  bool listaUSBFalha = false;
  std::vector<DispositivoUSB> usb;

  // The room PlataformaTamanhoCaminhoPorta gives a port's path.
  std::size_t tamanhoCaminho = 64;

  // The n-th platform call (counting from 1) fails; from then on when
  // `falhaPersistente`.
  std::optional<int> falhaNaChamada;
  bool falhaPersistente = false;
  // Every call whose name is listed fails.
  std::set<std::string> falhas;

  // What happened.
  std::vector<std::string> chamadas;
  std::vector<std::string> escritos;
  // The byte count each read asked for, in order.
  std::vector<std::uint32_t> pedidosLeitura;
  std::string rastro;
  // Each text handed to PlataformaRastro, one per call.
  std::vector<std::string> linhasRastro;
  std::set<PortaSerial> abertas;
  std::map<PortaSerial, std::string> caminhos;  // of every port opened
  // The size of each block handed to the host ("blocoHost" in `falhas`
  // makes the allocation fail).
  std::vector<std::size_t> blocosHost;
  // How deep the port map's lock and the commands' lock are held now, the
  // deepest the commands' lock was held, and whether the map's lock was ever
  // entered while the commands' was held (an order that could deadlock).
  int travas = 0;
  int travasComandos = 0;
  int maiorTravasComandos = 0;
  bool mapaSobComandos = false;
  int chamadasContadas = 0;
};

// The one scripted platform of the test process.
Roteiro& RoteiroAtual();
void ReiniciaRoteiro();

// Convenience: a SAT on the serial-port list.
DispositivoPorta PortaSAT(const std::string& serie, const std::string& porta,
                          const std::string& revisao = "2499");
