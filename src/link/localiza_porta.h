// The search for an attached SAT in the platform's device tree.
#pragma once

#include <string_view>

// Instance ids of a SAT's serial function start with this, then the serial.
inline constexpr std::string_view kPrefixoInstanciaSAT =
    "USB\\VID_0525&PID_A4A7\\";

// The port name of the first SAT in the platform's order, in a new block
// (release with free), or null.
char* LocalizaPortaSAT();

// Logs the USB devices present, up to the first SAT of the known revision.
void DetectaSATUSB();
