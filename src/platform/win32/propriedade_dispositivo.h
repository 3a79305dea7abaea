// Reading one registry property of a device in a SetupDi device list.
#pragma once

#include <string>

#include "platform/win32/windows_porta.h"
// windows.h first: setupapi.h builds on it.
#include <setupapi.h>

// Reads the property `propriedade` (SPDRP_HARDWAREID, SPDRP_DEVICEDESC) into
// an area of `tamanho` bytes and puts its first text, up to the first NUL, in
// `texto`. False when the property cannot be read.
bool LePrimeiroTextoPropriedade(HDEVINFO lista, SP_DEVINFO_DATA* dispositivo,
                                DWORD propriedade, DWORD tamanho,
                                std::string& texto);
