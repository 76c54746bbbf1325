// The 8-bit ICSP command protocol of the PIC18F-Q10/Q43/Q84/K42 families, on a Port.
//
// A command is 8 bits, MSb first; a command with a payload is followed, after TDLY, by 24 more
// clocks: a Start bit, Pad bits, the data MSb first and a Stop bit, Start, Pad and Stop driven
// as 0 by the programmer [Q43 PS §3.1.3] [Q41 PS §3.1.3]. The programmer changes the data line
// with the rising clock edge and holds it across the falling one; the chip drives the data line
// from the first falling payload edge to the 24th and the programmer reads it before each
// falling edge [Q20 PS §3.1.3.2].
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "plugins/pic18icsp/eightbit/families.h"
#include "plugins/pic18icsp/port/port.h"

namespace pic18icsp::eightbit {

// The command bytes [Q43 PS Table 3-1] [Q41 PS Table 1]. Load PC Address (80h) and the leading
// bits of Bulk Erase (0001 100x) are legible there; the other rows of the table are cut off in the
// searchable copy, and their values are NOT FOUND beyond what the text says of them: bit 1 of
// Read Data selects the increment [Q20 PS §3.1.3.2], bit 5 of Program Data does
// [Q84 PS §3.1.3.1]. The values used are those of the 8-bit command set as published for these
// families, to be checked against Table 3-1.
namespace command {
inline constexpr std::uint8_t kLoadPc = 0x80;
inline constexpr std::uint8_t kBulkErase = 0x18;
inline constexpr std::uint8_t kPageErase = 0xF0;
inline constexpr std::uint8_t kReadData = 0xFC;
inline constexpr std::uint8_t kReadDataIncrement = 0xFE;
inline constexpr std::uint8_t kIncrementAddress = 0xF8;
inline constexpr std::uint8_t kProgramData = 0xC0;
inline constexpr std::uint8_t kProgramDataIncrement = 0xE0;
}  // namespace command

// Bulk Erase's payload selects regions; several may be set [Q24 PS §3.1.3.5] (the Q43 and Q84
// pages of that section are NOT FOUND; the Q24 is their sibling of the same command set).
namespace region {
inline constexpr unsigned kEeprom = 1u << 0;
inline constexpr unsigned kFlash = 1u << 1;
inline constexpr unsigned kUserId = 1u << 2;
inline constexpr unsigned kConfig = 1u << 3;
inline constexpr unsigned kAll = kEeprom | kFlash | kUserId | kConfig;
}  // namespace region

// The low-voltage entry key: 32 bits, MSb first [Q43 PS Introduction: "32 clocks and MSb
// first"]. Its value, "MCHP", is Microchip's Enhanced ICSP key (dsPIC33 Flash Programming
// Specification §3.4: 0x4D434850, MSb first); the PIC18-Q pages giving it are NOT FOUND.
inline constexpr std::uint32_t kLowVoltageKey = 0x4D434850;

// The programmer's lines: the port bits that carry them, and which of those bits the
// programmer's circuit inverts on the way to the chip.
struct Lines {
  std::uint32_t clock = 0;
  std::uint32_t data = 0;  // to the chip
  std::uint32_t vpp = 0;   // MCLR/VPP
  std::uint32_t vdd = 0;
  std::uint32_t pgm = 0;       // unused by these families; held low
  std::uint32_t inverted = 0;  // output bits inverted between port and chip
  bool data_in_inverted = false;
};

enum class Entry {
  kHighVoltage,  // VIHH on MCLR/VPP: needs the high-voltage add-on
  kLowVoltage,   // MCLR held low and the key clocked in: needs the LVP configuration bit set
};

// The port word that puts these levels (as the chip sees them) on the lines.
std::uint32_t Levels(const Lines& lines, bool clock, bool data, bool vpp, bool vdd);
// The port word of the safe state: VPP and VDD off, clock and data low.
std::uint32_t Safe(const Lines& lines);

// One stay in programming mode: entered on construction, left (every line safe) on destruction.
// Each read or write of up to a page goes to the port as one batch, the waits for internally
// timed writes included as idle clock periods, so a batched port makes one round trip of it.
class Session {
 public:
  Session(Port& port, const Lines& lines, const Timing& timing, nanoseconds step, Entry entry);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Words of program memory, user IDs or the ID words; `address` is even.
  std::vector<std::uint16_t> ReadWords(std::uint32_t address, std::size_t count);
  // Bytes of configuration or data EEPROM.
  std::vector<std::uint8_t> ReadBytes(std::uint32_t address, std::size_t count);

  void BulkErase(unsigned regions);
  void PageErase(std::uint32_t address);
  // Writes the words that are not 0xFFFF (an erased word needs no write).
  void ProgramWords(std::uint32_t address, std::span<const std::uint16_t> words);
  void ProgramBytes(std::uint32_t address, std::span<const std::uint8_t> bytes);

 private:
  struct Batch;
  void Leave();

  Port& port_;
  Lines lines_;
  Timing timing_;
  nanoseconds step_;
  bool vpp_;  // MCLR/VPP during the session: high for high-voltage entry, low for low-voltage
};

}  // namespace pic18icsp::eightbit
