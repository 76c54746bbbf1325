#include "plugins/pic18icsp/lines.h"

#include <bit>
#include <cstdio>
#include <vector>

#include "plugins/pic18icsp/engine/eight_bit.h"
#include "plugins/pic18icsp/port/port_name.h"

namespace pic18icsp {
namespace {

struct Named {
  HardwareValue value;
  const char* name;
};

// The lines driven from the data register, by their setting.
constexpr Named kDataLines[] = {
    {kClockMask, "CLOCK_MASK"},
    {kDataToPicMask, "DATA_TO_PIC_MASK"},
    {kVppMask, "VPP_MASK"},
    {kVccMask, "VCC_MASK"},
};

// Status register bits 3 to 7 and their pins: ERROR 15, SELECT 13, PAPER-OUT 12, ACK 10,
// BUSY 11 (the standard PC parallel port, IEEE 1284 compatibility mode).
constexpr struct {
  std::uint32_t bit;
  int pin;
  const char* name;
} kStatusPins[] = {
    {0x08, 15, "ERROR"}, {0x10, 13, "SELECT"}, {0x20, 12, "PAPER-OUT"},
    {0x40, 10, "ACK"},   {0x80, 11, "BUSY"},
};

// An FT232R's bit-bang port, D0 to D7, by the UART signal and the FT232RL (SSOP-28) pin each bit
// is on. D0 to D4 and D7: FTDI knowledge base, "Synchronous Bit Bang Mode", as the README's wiring
// table gives them; D5 (DSR#, pin 9) and D6 (DCD#, pin 10) from the FT232R datasheet's pin-out
// (DS_FT232R, section 3), not checked against the document here.
constexpr struct {
  int pin;
  const char* name;
} kFt232rPins[] = {{1, "TXD"},  {5, "RXD"},  {3, "RTS#"},  {11, "CTS#"},
                   {2, "DTR#"}, {9, "DSR#"}, {10, "DCD#"}, {6, "RI#"}};

bool OneBit(std::uint32_t mask) {
  return mask != 0 && mask <= 0xFF && std::has_single_bit(mask);
}

// An FTDI adapter's lines are bits of its 8-bit port, D0 to D7; a GPIO chip's are line offsets
// (bit n = offset n). Every line, the data from the chip included, is a pin of its own.
std::optional<std::string> CheckAdapterLines(const HardwareValues& v, const PluginOptions& options,
                                             PortKind kind) {
  const bool ftdi = kind == PortKind::kFtdi;
  const char* what = ftdi ? " must be one pin of the FTDI adapter, D0 to D7: 1, 2, 4 ... 128."
                          : " must be one GPIO line, as a bit: 1 << offset.";
  struct Line {
    std::uint32_t mask;
    const char* name;
  };
  std::vector<Line> lines;
  for (const Named& line : kDataLines) lines.push_back({v[line.value], line.name});
  lines.push_back({v[kDataFromPicMask], "DATA_FROM_PIC_MASK"});
  if (options.low_voltage && options.pgm_mask != 0) lines.push_back({options.pgm_mask, "PGM_MASK"});
  std::uint32_t used = 0;
  for (const Line& line : lines) {
    if (!std::has_single_bit(line.mask) || (ftdi && line.mask > 0xFF))
      return std::string(line.name) + what;
    if (used & line.mask) return std::string(line.name) + " uses a pin another line already uses.";
    used |= line.mask;
  }
  return std::nullopt;
}

}  // namespace

std::string DataPin(std::uint32_t mask) {
  if (!OneBit(mask)) return "no pin";
  const int bit = std::countr_zero(mask);
  return "pin " + std::to_string(bit + 2) + " (D" + std::to_string(bit) + ")";
}

std::string StatusPin(std::uint32_t mask) {
  for (const auto& p : kStatusPins)
    if (p.bit == mask) return "pin " + std::to_string(p.pin) + " (" + p.name + ")";
  return "no pin";
}

std::string LinePin(std::string_view port, std::uint32_t mask, bool from_chip) {
  const auto name = ParsePortName(port);
  const PortKind kind = name ? name->kind : PortKind::kParallel;
  if (kind == PortKind::kParallel) return from_chip ? StatusPin(mask) : DataPin(mask);
  if (!std::has_single_bit(mask)) return "no pin";
  const int bit = std::countr_zero(mask);
  if (kind == PortKind::kGpio) return "line offset " + std::to_string(bit);
  if (bit >= 8) return "no pin";
  const auto& pin = kFt232rPins[bit];
  return "D" + std::to_string(bit) + ", FT232R pin " + std::to_string(pin.pin) + " (" + pin.name +
         ")";
}

std::string PortConnector(std::string_view port) {
  const auto name = ParsePortName(port);
  if (!name || name->kind == PortKind::kParallel) return "the DB-25 connector";
  if (name->kind == PortKind::kFtdi) return "the FTDI adapter";
  return "GPIO chip " + name->argument;
}

std::optional<std::string> CheckSettings(const HardwareValues& v, const PluginOptions& options) {
  const auto port = ParsePortName(options.port);
  if (!port)
    return "The Port setting \"" + options.port +
           "\" names no port: leave it empty for the parallel port, or give a device path, "
           "\"ftdi\", \"ftdi:SERIAL\" or \"gpio:CHIP\".";
  if (port->kind != PortKind::kParallel) {
    if (auto trouble = CheckAdapterLines(v, options, port->kind)) return trouble;
  } else {
    std::uint32_t used = 0;
    for (const Named& line : kDataLines) {
      const std::uint32_t mask = v[line.value];
      if (!OneBit(mask))
        return std::string(line.name) +
               " must be one bit of the data register: 1, 2, 4, 8, 16, 32, 64 or 128.";
      if (used & mask) return std::string(line.name) + " uses a pin another line already uses.";
      used |= mask;
    }
    if (StatusPin(v[kDataFromPicMask]) == "no pin")
      return std::string(
          "DATA_FROM_PIC_MASK must be one bit of the status register: 8, 16, 32, 64 or 128.");
    // Without PGM, low-voltage entry is the 8-bit families' (MCLR low and a key) only.
    if (options.low_voltage && options.pgm_mask != 0) {
      if (!OneBit(options.pgm_mask))
        return std::string("PGM_MASK must be one bit of the data register for the PGM pin.");
      if (used & options.pgm_mask)
        return std::string("PGM_MASK uses a pin another line already uses.");
    }
    if (v[kPortAddress] == 0 || v[kPortAddress] > 0xFFFF)
      return std::string("LPT_port_@ must be a port address such as 0x378.");
  }
  if (v[kDelayIO] < 1 || v[kDelayIO] > 100000)
    return std::string("DelayIO must lie between 1 and 100000 (10 ns to 1 ms).");
  if (v[kDelayProg] < 1 || v[kDelayProg] > 1000)
    return std::string("DelayProg must lie between 1 and 1000 (0.1 ms to 100 ms).");
  return std::nullopt;
}

std::string DescribeTest(const Result& result, const Programmer::Identity& identity) {
  if (result.outcome != Outcome::kDone || !identity.part) return result.message;
  char text[128];
  if (const auto revision =
          identity.revision_id ? RevisionName(*identity.revision_id) : std::nullopt) {
    std::snprintf(text, sizeof text, "%.*s, revision %s (device ID 0x%04X)",
                  static_cast<int>(identity.part->part->name.size()),
                  identity.part->part->name.data(), revision->c_str(), identity.device_id);
    return text;
  }
  std::snprintf(text, sizeof text, "%.*s, revision %u (device ID 0x%04X)",
                static_cast<int>(identity.part->part->name.size()),
                identity.part->part->name.data(),
                static_cast<unsigned>(identity.device_id & ~identity.part->part->device_id_mask),
                identity.device_id);
  return text;
}

}  // namespace pic18icsp
