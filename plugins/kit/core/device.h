// The PIC18 parts the simulated programmer knows: memory sizes, device ID and the
// configuration bytes, taken from the datasheets and programming specifications.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessil::kit {

// Byte addresses of the regions a PIC18 HEX file can address.
inline constexpr std::uint32_t kIdAddress = 0x200000;
inline constexpr std::uint32_t kConfigAddress = 0x300000;
inline constexpr std::uint32_t kDeviceIdAddress = 0x3FFFFE;
inline constexpr std::uint32_t kEepromAddress = 0xF00000;
inline constexpr std::size_t kIdBytes = 8;
inline constexpr std::size_t kConfigBytes = 14;  // CONFIG1L (0x300000) to CONFIG7H (0x30000D)
// The most configuration bytes a part in the catalogue has: the PIC18F-Q84's 35.
inline constexpr std::size_t kMaxConfigBytes = 35;

// One configuration byte. Unimplemented bits read as 0, so `erased` (the unprogrammed value of
// the datasheet) has them cleared; a byte with no register has mask 0 and erased value 0.
struct ConfigByte {
  std::uint8_t mask;
  std::uint8_t erased;
};

// The code-protection bits (0 = protected) of the parts with the classic PIC18 layout
// (`Devices()`).
inline constexpr std::size_t kCpIndex = 8;       // CONFIG5L: CPn in bit n, one per block
inline constexpr std::size_t kCpbCpdIndex = 9;   // CONFIG5H
inline constexpr std::uint8_t kCpb = 0x40;       // boot block code-protected
inline constexpr std::uint8_t kCpd = 0x80;       // data EEPROM code-protected
inline constexpr std::size_t kWrtIndex = 10;     // CONFIG6L: WRTn in bit n, one per block
inline constexpr std::size_t kWrtCbdIndex = 11;  // CONFIG6H
inline constexpr std::uint8_t kWrtc = 0x20;      // configuration write-protected
inline constexpr std::uint8_t kWrtb = 0x40;      // boot block write-protected
inline constexpr std::uint8_t kWrtd = 0x80;      // data EEPROM write-protected

// One row of the catalogue: what every PIC18 plug-in needs to know of a part. A programmer
// plug-in keeps how to program it (timings, write buffer, command set) in tables of its own,
// keyed by `programming_spec`, so this row stays the same for every plug-in. The members after
// `programming_spec` default to the classic PIC18 layout; the newer families set their own.
struct Device {
  std::string_view name;         // "PIC18F452"
  std::uint32_t program_bytes;   // program memory from address 0
  std::uint32_t eeprom_bytes;    // data EEPROM, at `eeprom_address` in a HEX file
  std::uint16_t device_id;       // the device ID word with the revision bits clear
  std::uint32_t boot_block_end;  // the boot block is [0, boot_block_end)
  std::uint32_t
      block_bytes;  // block n is [n * block_bytes, (n + 1) * block_bytes), minus the boot block
  // Every configuration byte of the part, from kConfigAddress on.
  std::span<const ConfigByte> config;
  std::string_view datasheet;         // where the row's values come from: "DS39564"
  std::string_view programming_spec;  // Microchip's programming specification: "DS39576"
  std::uint32_t eeprom_address = kEepromAddress;
  // The bits of the device ID word that name the part: DEVID2:DEVID1 without REV4:REV0 on the
  // classic parts; the newer families keep their revision in a word of its own.
  std::uint16_t device_id_mask = 0xFFE0;
  // Configuration registers of one byte each (CONFIG1, CONFIG2, ...) rather than L/H pairs.
  bool byte_registers = false;

  std::uint32_t words() const { return program_bytes / 2; }
  std::uint32_t blocks() const { return program_bytes / block_bytes; }
};

// Every part with the classic PIC18 layout (14 configuration bytes, EEPROM at 0xF00000, the
// code-protection bytes above), PIC18F452 first: the parts the simulator models.
std::span<const Device> Devices();
// The parts of the newer 8-bit-command families (PIC18F-Q10, -Q43, -Q84), which gputils does not
// describe.
std::span<const Device> EightBitDevices();
const Device& DefaultDevice();  // PIC18F452
// Case-insensitive, over both lists; nullptr for an unknown name.
const Device* FindDevice(std::string_view name);
// Among `among` only: the simulator takes its parts from `Devices()`.
const Device* FindDevice(std::string_view name, std::span<const Device> among);
// By the device ID word read from 0x3FFFFE, over both lists; the revision bits are ignored.
const Device* FindDeviceById(std::uint16_t device_id);

// "CONFIG1L" ... "CONFIG7H" for index 0 ... 13.
std::string ConfigRegisterName(std::size_t index);
// The register's name on `device`: as above, or "CONFIG1" ... for one-byte registers.
std::string ConfigRegisterName(const Device& device, std::size_t index);
// The gputils header of a part: "p18f452.inc".
std::string HeaderFileName(const Device& device);

}  // namespace tessil::kit
