#!/usr/bin/env bash
# Runs a host program against a simulated SAT on COM3, as a developer would,
# with the library found by its SONAME in LIB_DIR alone. A device tree in
# sysfs's layout shows the same SAT (serial 900004019) as ttyACM0, for the
# port map:
#   com_satsim.sh SATSIM LIB_DIR PROGRAMA [ARGS...]
# The program gets the port number and the activation code after ARGS, and
# its exit status is this script's.
set -euo pipefail
satsim="$1" lib="$2"
shift 2

trabalho="$(mktemp -d "${TMPDIR:-/tmp}/satqelmo-binding.XXXXXX")"
mkdir -p "$trabalho/dev"
mkfifo "$trabalho/entrada"
# satsim runs until its standard input closes.
"$satsim" --serie 900004019 --codigo 12345678 --link "$trabalho/dev/COM3" \
  <"$trabalho/entrada" >"$trabalho/satsim.txt" 2>&1 &
simulador=$!
exec 3>"$trabalho/entrada"
encerra() {
  exec 3>&-
  wait "$simulador" 2>/dev/null || true
  rm -rf "$trabalho"
}
trap encerra EXIT
for _ in $(seq 200); do [ -e "$trabalho/dev/COM3" ] && break; sleep 0.05; done
[ -e "$trabalho/dev/COM3" ] || { cat "$trabalho/satsim.txt" >&2; exit 1; }
ln -s "$(readlink "$trabalho/dev/COM3")" "$trabalho/dev/ttyACM0"

sys="$trabalho/sys"
usb=devices/pci0000:00/0000:00:14.0/usb1/1-1
tty="$usb/1-1:1.0/tty/ttyACM0"
mkdir -p "$sys/$tty" "$sys/class/tty" "$sys/bus/usb/devices"
printf '%s\n' 0525 >"$sys/$usb/idVendor"
printf '%s\n' a4a7 >"$sys/$usb/idProduct"
printf '%s\n' 2499 >"$sys/$usb/bcdDevice"
printf '%s\n' 900004019 >"$sys/$usb/serial"
printf '%s\n' SAT >"$sys/$usb/product"
printf '%s\n' 02 >"$sys/$usb/1-1:1.0/bInterfaceClass"
printf '%s\n' 166:0 >"$sys/$tty/dev"
ln -s ../../../1-1:1.0 "$sys/$tty/device"
ln -s "../../$tty" "$sys/class/tty/ttyACM0"
ln -s "../../../$usb" "$sys/bus/usb/devices/1-1"
ln -s "../../../$usb/1-1:1.0" "$sys/bus/usb/devices/1-1:1.0"

SATQELMO_DEV_DIR="$trabalho/dev" SATQELMO_SYSFS_ROOT="$sys" \
  LD_LIBRARY_PATH="$lib" "$@" 3 12345678
