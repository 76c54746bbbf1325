// The catalogue's rows, visible at compile time so that a programmer plug-in can build its own
// part tables from them (and fail to build when a name it drives is missing here).
#pragma once

#include <array>

#include "plugins/kit/core/device.h"

namespace tessil::kit::catalogue {

// Configuration bytes in address order, 0x300000 to 0x30000D: {implemented mask, unprogrammed
// value}. Sources: the "configuration bits and device IDs" tables of DS39564 (PIC18FXX2),
// DS39631 (PIC18F2420/2520/4420/4520), DS39632 (PIC18F2455/2550/4455/4550), DS39626
// (PIC18F2525/2620/4525/4620) and DS39609 (PIC18F6520/6620/6720/8520/8620/8720); the same masks are
// what the checksum tables of the programming specifications DS39576, DS39583 and DS39622 AND the
// bytes with.
inline constexpr std::array<ConfigByte, kConfigBytes> kFxx2Config = {{
    {0x00, 0x00},
    {0x27, 0x27},
    {0x0F, 0x0F},
    {0x0F, 0x0F},
    {0x00, 0x00},
    {0x01, 0x01},
    {0x85, 0x85},
    {0x00, 0x00},
    {0x0F, 0x0F},
    {0xC0, 0xC0},
    {0x0F, 0x0F},
    {0xE0, 0xE0},
    {0x0F, 0x0F},
    {0x40, 0x40},
}};
inline constexpr std::array<ConfigByte, kConfigBytes> kF4520Config = {{
    {0x00, 0x00},
    {0xCF, 0x07},
    {0x1F, 0x1F},
    {0x1F, 0x1F},
    {0x00, 0x00},
    {0x87, 0x83},
    {0xC5, 0x85},
    {0x00, 0x00},
    {0x0F, 0x0F},
    {0xC0, 0xC0},
    {0x0F, 0x0F},
    {0xE0, 0xE0},
    {0x0F, 0x0F},
    {0x40, 0x40},
}};
// The 28-pin PIC18F2550 lacks the ICPRT bit of the 44-pin PIC18F4550 (CONFIG4L bit 5).
inline constexpr std::array<ConfigByte, kConfigBytes> kF2550Config = {{
    {0x3F, 0x00},
    {0xCF, 0x05},
    {0x3F, 0x1F},
    {0x1F, 0x1F},
    {0x00, 0x00},
    {0x87, 0x83},
    {0xC5, 0x85},
    {0x00, 0x00},
    {0x0F, 0x0F},
    {0xC0, 0xC0},
    {0x0F, 0x0F},
    {0xE0, 0xE0},
    {0x0F, 0x0F},
    {0x40, 0x40},
}};
inline constexpr std::array<ConfigByte, kConfigBytes> kF4550Config = {{
    {0x3F, 0x00},
    {0xCF, 0x05},
    {0x3F, 0x1F},
    {0x1F, 0x1F},
    {0x00, 0x00},
    {0x87, 0x83},
    {0xE5, 0x85},
    {0x00, 0x00},
    {0x0F, 0x0F},
    {0xC0, 0xC0},
    {0x0F, 0x0F},
    {0xE0, 0xE0},
    {0x0F, 0x0F},
    {0x40, 0x40},
}};

// PIC18FXX8: the PIC18FXX2 bytes without CONFIG3H (no CCP2MX bit), as gputils
// (`gpasm -s -p 18f458`) lists them.
inline constexpr std::array<ConfigByte, kConfigBytes> kFxx8Config = {{
    {0x00, 0x00},
    {0x27, 0x27},
    {0x0F, 0x0F},
    {0x0F, 0x0F},
    {0x00, 0x00},
    {0x00, 0x00},
    {0x85, 0x85},
    {0x00, 0x00},
    {0x0F, 0x0F},
    {0xC0, 0xC0},
    {0x0F, 0x0F},
    {0xE0, 0xE0},
    {0x0F, 0x0F},
    {0x40, 0x40},
}};

// PIC18F2XK22/4XK22: the masks and unprogrammed values of DS41412 (the data sheet) Register
// 24-1 to 24-13, as gputils (`gpasm -s -p 18f45k22`) lists them too.
inline constexpr std::array<ConfigByte, kConfigBytes> kK22Config = {{
    {0x00, 0x00},
    {0xFF, 0x25},
    {0x1F, 0x1F},
    {0x3F, 0x3F},
    {0x00, 0x00},
    {0xBF, 0xBF},
    {0xC5, 0x85},
    {0x00, 0x00},
    {0x0F, 0x0F},
    {0xC0, 0xC0},
    {0x0F, 0x0F},
    {0xE0, 0xE0},
    {0x0F, 0x0F},
    {0x40, 0x40},
}};

// 128 KB in eight 16 KB blocks: CP0-CP7, WRT0-WRT7 and EBTR0-EBTR7 fill their bytes. The
// checksum table of DS39583 (PIC18FXX20) gives 0x05A8 for an erased PIC18F6720 with these masks.
inline constexpr std::array<ConfigByte, kConfigBytes> kF6720Config = {{
    {0x00, 0x00},
    {0x27, 0x27},
    {0x0F, 0x0F},
    {0x0F, 0x0F},
    {0x00, 0x00},
    {0x01, 0x01},
    {0x85, 0x85},
    {0x00, 0x00},
    {0xFF, 0xFF},
    {0xC0, 0xC0},
    {0xFF, 0xFF},
    {0xE0, 0xE0},
    {0xFF, 0xFF},
    {0x40, 0x40},
}};

// Memory sizes, block layout and device IDs (DEVID2 = DEV10:DEV3, DEVID1 = DEV2:DEV0 and
// REV4:REV0) from each row's datasheet: its memory organisation chapter, its "Code protection"
// figure and its "Device IDs" table. The gputils linker scripts and headers agree (the tests
// check them).
inline constexpr Device kDevices[] = {
    {"PIC18F452", 0x8000, 256, 0x0420, 0x0200, 0x2000, kFxx2Config, "DS39564", "DS39576"},
    {"PIC18F252", 0x8000, 256, 0x0400, 0x0200, 0x2000, kFxx2Config, "DS39564", "DS39576"},
    {"PIC18F2520", 0x8000, 256, 0x1100, 0x0800, 0x2000, kF4520Config, "DS39631", "DS39622"},
    {"PIC18F4520", 0x8000, 256, 0x1080, 0x0800, 0x2000, kF4520Config, "DS39631", "DS39622"},
    {"PIC18F2550", 0x8000, 256, 0x1240, 0x0800, 0x2000, kF2550Config, "DS39632", "DS39622"},
    {"PIC18F4550", 0x8000, 256, 0x1200, 0x0800, 0x2000, kF4550Config, "DS39632", "DS39622"},
    {"PIC18F4620", 0x10000, 1024, 0x0C00, 0x0800, 0x4000, kF4520Config, "DS39626", "DS39622"},
    {"PIC18F6720", 0x20000, 1024, 0x0620, 0x0200, 0x4000, kF6720Config, "DS39609", "DS39583"},
    // The rows below came with the ICSP plug-in. Their configuration bytes and memory ranges are
    // checked against gputils like every row; their device IDs could not be checked against
    // DS41159 (PIC18FXX8) or DS41412 (PIC18(L)F2X/4XK22), which were not at hand: verify them.
    {"PIC18F458", 0x8000, 256, 0x0860, 0x0200, 0x2000, kFxx8Config, "DS41159", "DS39576"},
    {"PIC18F258", 0x8000, 256, 0x0840, 0x0200, 0x2000, kFxx8Config, "DS41159", "DS39576"},
    {"PIC18F45K22", 0x8000, 256, 0x5500, 0x0800, 0x2000, kK22Config, "DS41412", "DS41398"},
    {"PIC18F25K22", 0x8000, 256, 0x5540, 0x0800, 0x2000, kK22Config, "DS41412", "DS41398"},
    {"PIC18F46K22", 0x10000, 1024, 0x5400, 0x0800, 0x4000, kK22Config, "DS41412", "DS41398"},
    {"PIC18F26K22", 0x10000, 1024, 0x5440, 0x0800, 0x4000, kK22Config, "DS41412", "DS41398"},
};

// --- The 8-bit-command families: configuration bytes from 0x300000, one register a byte; the
// only masks confirmed are the code-protection bytes', the others' are NOT FOUND and every bit is
// taken as implemented, erased to 1. No boot block: the one CP bit covers program memory. ---

// PIC18F-Q10: 12 bytes, 30 0000h-30 000Bh; CONFIG5 (30 0008h) holds CP (bit 0) and CPD (bit 1),
// CONFIG5's high byte nothing [PIC18F27/47Q10 data sheet §4.7.5].
inline constexpr auto kQ10Config = [] {
  std::array<ConfigByte, 12> bytes{};
  bytes.fill({0xFF, 0xFF});
  bytes[8] = {0x03, 0x03};
  bytes[9] = {0x00, 0x00};
  return bytes;
}();
// PIC18F-Q43: 10 bytes [PIC18-Q43 programming specification §2.4]; PIC18F-Q84: 35 [PIC18-Q83/84
// programming specification DS40002137 §2.4]. CONFIG10 (30 0009h) holds CP alone (bit 0) [Q43
// programming specification §6.10] [Q43 and Q84 data sheets §8.5.10].
template <std::size_t N>
constexpr std::array<ConfigByte, N> QConfig() {
  std::array<ConfigByte, N> bytes{};
  bytes.fill({0xFF, 0xFF});
  bytes[9] = {0x01, 0x01};
  return bytes;
}
inline constexpr auto kQ43Config = QConfig<10>();
inline constexpr auto kQ84Config = QConfig<35>();
static_assert(kQ84Config.size() == kMaxConfigBytes);

// The device ID word names the part whole; the revision is at 0x3FFFFC [Q43 programming
// specification §2.6]. Data EEPROM in a HEX file at 31 0000h on the Q10 [Q10 data sheets, Program
// Memory Map], 38 0000h on the Q43 and Q84 [Q43 programming specification, memory map] [Q84 data
// sheet, memory map].
inline constexpr std::uint32_t kQ10Eeprom = 0x310000, kQEeprom = 0x380000;
inline constexpr char kQ10Sheet[] = "PIC18F26/45/46Q10, 27/47Q10 data sheets §4.9.1";
// `programming_spec` names what the ICSP plug-in's family tables are written from. The Q10 data
// sheets name the family's programming specification, DS40001874 (§4.4), but its contents are NOT
// FOUND, so the plug-in reads these parts but writes nothing to them.
inline constexpr char kQ10Spec[] = "PIC18F26/45/46Q10 and 27/47Q10 data sheets";
inline constexpr char kQ43Sheet[] = "PIC18F25/45/55Q43, 26/46/56Q43 data sheet §8.7.1";
// DS40002079, as the Q43 data sheet numbers it (§8.3).
inline constexpr char kQ43Spec[] = "PIC18-Q43 Family Programming Specification";
inline constexpr char kQ84Sheet[] = "PIC18F26/46/56Q84 data sheet §8.7.1";
inline constexpr char kQ84Spec[] = "PIC18-Q83/84 Family Programming Specification (DS40002137)";
constexpr Device QRow(std::string_view name, std::uint32_t program, std::uint32_t eeprom,
                      std::uint16_t id, std::span<const ConfigByte> config, std::string_view sheet,
                      std::string_view spec, std::uint32_t eeprom_at) {
  return {name, program, eeprom, id, 0, program, config, sheet, spec, eeprom_at, 0xFFFF, true};
}
inline constexpr Device kEightBitDevices[] = {
    QRow("PIC18F26Q10", 0x10000, 1024, 0x7180, kQ10Config, kQ10Sheet, kQ10Spec, kQ10Eeprom),
    QRow("PIC18F45Q10", 0x8000, 256, 0x7140, kQ10Config, kQ10Sheet, kQ10Spec, kQ10Eeprom),
    QRow("PIC18F46Q10", 0x10000, 1024, 0x7120, kQ10Config, kQ10Sheet, kQ10Spec, kQ10Eeprom),
    QRow("PIC18F27Q10", 0x20000, 1024, 0x7100, kQ10Config, kQ10Sheet, kQ10Spec, kQ10Eeprom),
    QRow("PIC18F47Q10", 0x20000, 1024, 0x70E0, kQ10Config, kQ10Sheet, kQ10Spec, kQ10Eeprom),
    QRow("PIC18F25Q43", 0x8000, 1024, 0x73C0, kQ43Config, kQ43Sheet, kQ43Spec, kQEeprom),
    QRow("PIC18F45Q43", 0x8000, 1024, 0x73E0, kQ43Config, kQ43Sheet, kQ43Spec, kQEeprom),
    QRow("PIC18F55Q43", 0x8000, 1024, 0x7400, kQ43Config, kQ43Sheet, kQ43Spec, kQEeprom),
    QRow("PIC18F26Q43", 0x10000, 1024, 0x7420, kQ43Config, kQ43Sheet, kQ43Spec, kQEeprom),
    QRow("PIC18F46Q43", 0x10000, 1024, 0x7440, kQ43Config, kQ43Sheet, kQ43Spec, kQEeprom),
    QRow("PIC18F56Q43", 0x10000, 1024, 0x7460, kQ43Config, kQ43Sheet, kQ43Spec, kQEeprom),
    QRow("PIC18F26Q84", 0x10000, 1024, 0xA300, kQ84Config, kQ84Sheet, kQ84Spec, kQEeprom),
    QRow("PIC18F46Q84", 0x10000, 1024, 0xA301, kQ84Config, kQ84Sheet, kQ84Spec, kQEeprom),
    QRow("PIC18F56Q84", 0x10000, 1024, 0xA302, kQ84Config, kQ84Sheet, kQ84Spec, kQEeprom),
};

}  // namespace tessil::kit::catalogue
