#!/usr/bin/env bash
# The real program with the real ICSP plug-in over its real port code, on a virtual X server:
# the port is led to the pin-level chip model by one of the tests' LD_PRELOAD libraries
# (/dev/parport0 for the parallel port; libftdi1 and libgpiod for "ftdi" and "gpio:CHIP"). A
# gpasm-built file is loaded and programmed, the chip's memory compared with it, and a bulk erase
# leaves the chip blank; on the parallel port it is then programmed again, read back and saved.
# Keys and clicks go in through xdotool, as a user's would.
# Usage: e2e_test.sh path/to/tessil path/to/libpic18icsp.so path/to/preload.so [PORT [PART]]
#   preload: libpic18icsp_fake_parport.so, or libpic18icsp_preload_adapters.so with a PORT
#   PORT: the plug-in's `Port` setting ("ftdi", "gpio:gpiochip0"); none: the parallel port
#   PART: the chip in the socket: PIC18F452 (the default, chosen in the settings) or PIC18F46Q43
#         (an 8-bit-command part the plug-in finds itself, `Device` = "auto")
set -u

tessil=${1:?usage: e2e_test.sh tessil plugin preload [port [part]]}
plugin=${2:?}
fake=${3:?}
port=${4:-}
part=${5:-PIC18F452}
caption='Tessil v2.02 - Programmer for PIC18'

if [ -z "${TESSIL_E2E_INNER:-}" ]; then
  for tool in xvfb-run xdotool gpasm srec_cat srec_cmp; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (scripts/install-deps installs it)"
      exit 77
    fi
  done
  TESSIL_E2E_INNER=1 exec xvfb-run -a -s '-screen 0 1024x768x24' "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_CONFIG_HOME/tessil" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM  # the virtual X server, not the offscreen platform of the unit tests
export LSAN_OPTIONS="suppressions=$(dirname "$(readlink -f "$0")")/../app/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fail() {
  echo "FAIL: $*"
  [ -s "$work/tessil.log" ] && sed 's/^/  tessil: /' "$work/tessil.log"
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  exit 1
}

# Waits up to 60 s for a condition given as a command.
wait_for() {
  for _ in $(seq 1 240); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || fail "tessil ended while waiting for: $*"
    sleep 0.25
  done
  return 1
}

# The HEX files live in a folder of their own: the file dialogs watch the folder they show, and
# everything else the test writes goes elsewhere so that they have nothing to watch.
files="$work/files"
mkdir "$files"

# The part: program memory, data EEPROM (and where a HEX file puts it) and user-ID area, in the
# order the chip's state file holds them; the setting `Device`; the chip's configuration bytes
# before the test; and what gpasm assembles for it. gpasm knows the PIC18F452 and, for the 64 KB
# code of the PIC18F46Q43 (the core instructions are the same), the PIC18F4620; a Q43's EEPROM and
# configuration bytes are then moved to where its HEX files hold them. The Q43's old configuration
# is all zeros: code-protected, until the erase lifts it.
case "$part" in
  PIC18F452)
    program=0x8000 eeprom=0x100 eeprom_at=0xF00000 ids=8 device=PIC18F452
    old_config='\x00\x27\x0f\x0f\x00\x01\x85\x00\x0f\xc0\x0f\xe0\x0f\x40'
    asm=18F452 asm_config='CONFIG OSC=HS, WDT=OFF, LVP=OFF' ;;
  PIC18F46Q43)
    program=0x10000 eeprom=0x400 eeprom_at=0x380000 ids=64 device=auto
    old_config='\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    asm=18F4620 asm_config= ;;
  *) fail "unknown part $part" ;;
esac

# The program to put into the chip: code at both ends, an interrupt vector, ID, EEPROM, CONFIG.
cat >"$files/sample.asm" <<ASM
    LIST P=$asm
    #include <p${asm,,}.inc>
    $asm_config
    ORG 0
    goto start
    ORG 0x8
    retfie FAST
start:
    movlw 0x5A
    movwf PORTB
    bra start
    ORG 0x$(printf %X $((program - 4)))
    nop
    reset
    __idlocs _IDLOC0, 0x1
    __idlocs _IDLOC7, 0xF
    ORG 0xF00000
    DE "EEPROM", 0x00, 0x7F
    END
ASM
gpasm -o "$files/assembled.hex" "$files/sample.asm" >"$work/gpasm.log" 2>&1 ||
  fail "gpasm: $(cat "$work/gpasm.log")"
if [ "$part" = PIC18F452 ]; then
  mv "$files/assembled.hex" "$files/sample.hex"
else
  # EEPROM from F0 0000h to 38 0000h; CONFIG1 another oscillator, the rest erased (CP off).
  srec_cat "$files/assembled.hex" -intel -exclude 0xF00000 $((0xF00000 + eeprom)) \
    "$files/assembled.hex" -intel -crop 0xF00000 $((0xF00000 + eeprom)) -offset $((eeprom_at - 0xF00000)) \
    -generate 0x300000 0x300001 -constant 0xEC -generate 0x300001 0x30000A -constant 0xFF \
    -o "$files/sample.hex" -intel >"$work/srec.log" 2>&1 || fail "srec_cat: $(cat "$work/srec.log")"
  rm "$files/assembled.hex"
fi

# The store as the program seeds it, with the plug-in chosen, the sample as the last file opened,
# a short DelayIO (the chip allows it; it keeps the test quick) and no question before an erase.
cat >"$XDG_CONFIG_HOME/tessil/registry.reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Tessil]
"release"="Tessil v2.02"
"author"="Kerwen"

[HKEY_CURRENT_USER\\Software\\Tessil\\MainWindow]
"open"="$files/sample.hex"
"save"="$files/readback.hex"

[HKEY_CURRENT_USER\\Software\\Tessil\\DLL]
"filename"="$plugin"
"autorun"="NO"

[HKEY_CURRENT_USER\\Software\\Tessil\\DLL\\Settings]
"CLOCK_MASK"=dword:00000002
"DATA_FROM_PIC_MASK"=dword:00000080
"DATA_TO_PIC_MASK"=dword:00000001
"VPP_MASK"=dword:00000004
"VCC_MASK"=dword:00000008
"CLOCK_INV"=dword:00000020
"DATA_FROM_PIC_INV"=dword:00000010
"DATA_TO_PIC_INV"=dword:00000020
"VPP_INV"=dword:00000010
"VCC_INV"=dword:00000010
"DelayIO"=dword:0000000a
"DelayProg"=dword:00000010
"LPT_port_@"=dword:00000378

[HKEY_CURRENT_USER\\Software\\Tessil\\DLL\\PIC18ICSP]
"Device"="$device"
"Port"="$port"
"ConfirmErase"=dword:00000000
REG

# A chip full of an old program, so that programming must erase first (the stand-ins rewrite
# its file after every poll).
chip="$work/chip.bin"
head -c $((program + eeprom + ids)) /dev/zero >"$chip"
printf "$old_config" >>"$chip"

export TESSIL_FAKE_CHIP=$part TESSIL_FAKE_CHIP_STATE="$chip"
LD_PRELOAD="$fake" ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
  "$tessil" >"$work/tessil.log" 2>&1 &
pid=$!

window=
find_window() { window=$(xdotool search --name "^${caption}\$" 2>/dev/null | head -n 1); [ -n "$window" ]; }
wait_for find_window || fail "no window captioned \"$caption\""
xdotool windowfocus --sync "$window"

# The chip's memory as the model last saved it, cut to a region, as Intel HEX.
chip_hex() { # from to offset file
  srec_cat "$chip" -binary -crop "$1" "$2" -offset "$3" -o "$4" -intel 2>>"$work/srec.log"
}
message_box() { xdotool search --name '^DLL message \.\.\.$' >/dev/null 2>&1; }
dismiss() {
  wait_for message_box || fail "no message box ($1)"
  xdotool key --clearmodifiers Return
  wait_for sh -c "! xdotool search --name '^DLL message \\.\\.\\.\$' >/dev/null 2>&1"
}
press() { xdotool windowfocus --sync "$window"; xdotool key --clearmodifiers "$1"; }

# The poll finds the chip (it enters programming mode, which the model's file shows).
sleep 2

# Takes the file a file dialog offers (the last one used, from the store).
accept_file_dialog() { # title
  wait_for sh -c "xdotool search --name '^$1\$' >/dev/null 2>&1" || fail "no dialog \"$1\""
  sleep 0.5
  xdotool key --clearmodifiers Return
  wait_for sh -c "! xdotool search --name '^$1\$' >/dev/null 2>&1" || fail "\"$1\" stays open"
}

# Load: the open dialog comes up on the last file; Return takes it.
press alt+l
accept_file_dialog "Select an HEX file"

# Program: erase, rows, EEPROM, verification, configuration, ID, then the program's own read.
# The chip's memory must then be the file's.
same_as_file() { # from to at what: the chip's bytes from..to, the file's from address at
  chip_hex "$1" "$2" $(($3 - $1)) "$work/region.hex"
  srec_cmp "$files/sample.hex" -intel -crop $3 $(($3 + $2 - $1)) -fill 0xFF $3 $(($3 + $2 - $1)) \
    "$work/region.hex" -intel >>"$work/srec.log" 2>&1 || fail "$4 differs from the file: $(cat "$work/srec.log")"
}
program_and_compare() {
  press alt+p
  dismiss "after Program"
  same_as_file 0 $program 0 "program memory"
  same_as_file $program $((program + eeprom)) $eeprom_at "the EEPROM"
  same_as_file $((program + eeprom)) $((program + eeprom + 8)) 0x200000 "the ID"
}
program_and_compare

# Bulk erase from the socket's menu (Down four times: HW Settings, Configuration bits, Select
# Plug-in, Bulk erase); the program reads the chip afterwards and finds it blank.
xdotool mousemove --window "$window" 720 139 click 3
sleep 1
xdotool key --clearmodifiers Down Down Down Down Return
dismiss "after Bulk erase"
chip_hex 0 $((program + eeprom)) 0 "$work/erased.hex"
srec_cmp "$work/erased.hex" -intel -generate 0 $((program + eeprom)) -constant 0xFF \
  >>"$work/srec.log" 2>&1 ||
  fail "the chip is not blank after Bulk erase: $(cat "$work/srec.log")"

# Reading and saving go through the same port code as programming's verification: once, on the
# parallel port, is enough.
if [ -z "$port" ]; then
  # Loaded and programmed once more (the display now shows the erased chip, and Program writes the
  # image shown), then Read, and what was read saved: the same as the file.
  press alt+l
  accept_file_dialog "Select an HEX file"
  program_and_compare
  press alt+r
  # A whole read takes seconds: its progress window comes and goes.
  progress() { xdotool search --name '^PIC18 ICSP programmer$' >/dev/null 2>&1; }
  wait_for progress || fail "no progress window for Read"
  wait_for sh -c "! xdotool search --name '^PIC18 ICSP programmer\$' >/dev/null 2>&1" ||
    fail "Read does not end"
  press alt+s
  accept_file_dialog "Save the selected buffer as HEX file"
  wait_for test -s "$files/readback.hex" || fail "nothing saved after Read"
  srec_cmp "$files/sample.hex" -intel -crop 0 $program -fill 0xFF 0 $program \
    "$files/readback.hex" -intel -crop 0 $program -fill 0xFF 0 $program >>"$work/srec.log" 2>&1 ||
    fail "what was read back differs: $(cat "$work/srec.log")"
fi

press alt+e
wait_for sh -c "! kill -0 $pid 2>/dev/null" || fail "tessil is still running after Alt+E"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "exit code $code, expected 0"
echo "PASS"
