// How the programmer's lines reach the chip: for each line the port bit that drives (or reads)
// it and whether the programmer's circuit inverts it on the way. Built from the thirteen values
// the program seeds under \Software\Tessil\DLL\Settings and the plug-in's own key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "plugins/kit/core/plugin_settings.h"
#include "settings/settings.h"

namespace pic18icsp {

// An inversion value of 32 (0x20) means "the circuit inverts this line"; any other value does not.
inline constexpr std::uint32_t kInverted = 0x20;

struct LineBit {
  std::uint32_t mask = 0;  // the port bit(s); 0 = not wired
  bool inverted = false;   // the circuit inverts between the port pin and the chip
};

struct Wiring {
  LineBit clock;     // PGC: a data-register bit
  LineBit data_out;  // PGD towards the chip: a data-register bit
  LineBit data_in;   // PGD from the chip: a status-register bit, as a pin level
  LineBit vpp;       // MCLR/VPP
  LineBit vdd;       // VDD
  LineBit pgm;       // PGM, for low-voltage entry only (mask 0 when not used)

  bool operator==(const Wiring&) const = default;
};

// The levels the chip sees on its pins. `pgd` true is also how the data line is released for a
// read: the line is open-collector style, so a released line is high until the chip pulls it.
struct Lines {
  bool pgc = false;
  bool pgd = false;
  bool vpp = false;
  bool vdd = false;
  bool pgm = false;

  bool operator==(const Lines&) const = default;
};

// Every line at rest: programming voltage and supply off, clock and data low.
inline constexpr Lines kSafeLines{};

// The raw output bits that put `lines` on the chip's pins through `wiring`.
std::uint32_t Encode(const Wiring& wiring, const Lines& lines);

// The chip's PGD level from the level of the port's input pin.
inline bool ChipData(const Wiring& wiring, bool pin_level) {
  return pin_level != wiring.data_in.inverted;
}

// The thirteen values under \Software\Tessil\DLL\Settings, in the order the program seeds them.
enum HardwareValue : std::size_t {
  kClockMask,
  kDataFromPicMask,
  kDataToPicMask,
  kVppMask,
  kVccMask,
  kClockInv,
  kDataFromPicInv,
  kDataToPicInv,
  kVppInv,
  kVccInv,
  kDelayIO,    // units of 10 ns: the least time between two changes of the lines
  kDelayProg,  // units of 100 us: the time a row write is given
  kPortAddress,
  kHardwareValueCount
};
// The kit's type: the same thirteen values, read and written by the kit.
using HardwareValues = tessil::kit::HardwareValues;
static_assert(std::size(tessil::kPluginValueDefaults) == kHardwareValueCount);

// The plug-in's own key and what it holds.
// (tessil::kit::PluginKey("PIC18ICSP"), spelled out to be a constant.)
inline constexpr char kPluginKey[] = "\\Software\\Tessil\\DLL\\PIC18ICSP";
struct PluginOptions {
  std::string port;             // "Port": empty = the parport at LPT_port_@, or a device path
  std::string device = "auto";  // "Device": a part name, or "auto"
  bool low_voltage = false;     // "LowVoltage"
  std::uint32_t pgm_mask = 0;   // "PGM_MASK": the data-register bit of the PGM pin
  bool confirm_erase = true;    // "ConfirmErase"

  bool operator==(const PluginOptions&) const = default;
};

HardwareValues DefaultHardwareValues();
// Missing values and values of another type read as their defaults; errors of the store itself
// are raised.
HardwareValues LoadHardwareValues(const tessil::Store& store);
PluginOptions LoadPluginOptions(const tessil::Store& store);
// Create the key when missing and write every value.
void SaveHardwareValues(tessil::Store& store, const HardwareValues& values);
void SavePluginOptions(tessil::Store& store, const PluginOptions& options);

// The lines as wired; the PGM line only when low-voltage entry is chosen.
Wiring MakeWiring(const HardwareValues& values, const PluginOptions& options);

}  // namespace pic18icsp
