#include "plugins/pic18icsp/lines.h"

#include <bit>
#include <cstdio>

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

bool OneBit(std::uint32_t mask) {
  return mask != 0 && mask <= 0xFF && std::has_single_bit(mask);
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

std::optional<std::string> CheckSettings(const HardwareValues& v, const PluginOptions& options) {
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
  if (options.low_voltage) {
    if (!OneBit(options.pgm_mask))
      return std::string(
          "Low-voltage entry needs PGM_MASK: one bit of the data register for the PGM pin.");
    if (used & options.pgm_mask)
      return std::string("PGM_MASK uses a pin another line already uses.");
  }
  if (v[kDelayIO] < 1 || v[kDelayIO] > 100000)
    return std::string("DelayIO must lie between 1 and 100000 (10 ns to 1 ms).");
  if (v[kDelayProg] < 1 || v[kDelayProg] > 1000)
    return std::string("DelayProg must lie between 1 and 1000 (0.1 ms to 100 ms).");
  if (v[kPortAddress] == 0 || v[kPortAddress] > 0xFFFF)
    return std::string("LPT_port_@ must be a port address such as 0x378.");
  return std::nullopt;
}

std::string DescribeTest(const Result& result, const Programmer::Identity& identity) {
  if (result.outcome != Outcome::kDone || !identity.part) return result.message;
  char text[128];
  std::snprintf(text, sizeof text, "%.*s, revision %u (device ID 0x%04X)",
                static_cast<int>(identity.part->part->name.size()),
                identity.part->part->name.data(),
                static_cast<unsigned>(identity.device_id & ~identity.part->part->device_id_mask),
                identity.device_id);
  return text;
}

}  // namespace pic18icsp
