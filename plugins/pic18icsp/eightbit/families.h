// The PIC18 families with 8-bit ICSP commands (PIC18F-Q10, -Q43, -Q84, -K42), as data.
//
// Sources, cited beside each number as [short name, section]:
//   [Q43 PS]   PIC18-Q43 Family Programming Specification (Microchip online documentation,
//              GUID-7244BD9E): Introduction, §2.4 Configuration Bytes, §3.1.3 Program/Verify
//              Commands with Table 3-1, Program Memory Map figure.
//   [Q84 PS]   PIC18-Q83/84 Family Programming Specification (DS40002137, online GUID-6D8CDB7E):
//              §2.4 Configuration Bytes, §3.1.3.1 Program Data, §3.1.3.3 Increment Address,
//              §3.1.3.6 Page Erase.
//   [Q41 PS]   PIC18-Q41 Family Programming Specification (online GUID-84A803D3), §3.1.3 and its
//              Table 1, the same command set as the Q43's; used where the Q43 page was cut short.
//   [Q24 PS]   PIC18-Q24 Family Programming Specification (online GUID-5DB5E931), §3.1.3.5 Bulk
//              Erase (the region bits of the payload).
//   [Q20 PS]   PIC18-Q20 Family Programming Specification (online GUID-5F91507F), §3.1.3.2 Read
//              Data from NVM (output timing, code-protected reads).
//   [Q10 DS]   PIC18F26/45/46Q10 Data Sheet (GUID-3DE2FD80) §4.9.1 Device ID and its Program
//              Memory Map figure; PIC18F27/47Q10 Data Sheet (GUID-D4E09E0B) §4.9.1 and figure;
//              PIC18F24/25Q10 Data Sheet (GUID-B28C4150) §11.1 Table 11-2.
//   [Q43 DS]   PIC18F26/46/56Q43 Data Sheet (GUID-D364745C) §8.7.1; PIC18F25/45/55Q43 Data Sheet
//              (GUID-120FC00A) §8.7.1; Q-family data sheets §10.3 (128-word PFM page).
//   [Q84 DS]   PIC18F26/46/56Q84 Data Sheet (GUID-7112B2B7) §8.7.1 and its Program Memory Map
//              figure (PIC18Fx6Q84, PIC18Fx7Q84).
// Not found in the documents that could be searched (marked NOT FOUND where used): the
// PIC18F-K42 programming specification and data sheet, the PIC18F-Q10 programming
// specification, the device IDs of PIC18F27/47/57Q43 and PIC18F27/47/57Q84, and every timing
// value of the electrical tables (TENTS, TENTH, TDLY, TPINT, TERAB, TERAS): the searchable
// copies of those tables stop before the values.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pic18icsp::eightbit {

using std::chrono::microseconds;
using std::chrono::nanoseconds;

// How a family writes program memory through ICSP.
enum class WriteMethod {
  // "Program Data" writes one word (program memory, user IDs) or one byte (configuration, data
  // EEPROM) at once, internally timed [Q84 PS §3.1.3.1] [Q41 PS §3.1.3].
  kProgramData,
  // The family's own programming specification could not be read: the part is identified and
  // read, never written.
  kUnconfirmed,
};

struct Timing {
  nanoseconds entry_setup;    // TENTS: clock and data low before VDD or MCLR rise
  nanoseconds entry_hold;     // TENTH: after MCLR rises, before the first clock
  nanoseconds command_delay;  // TDLY: after an 8-bit command, before its payload or the next
  microseconds word_write;    // TPINT for program memory and user IDs
  microseconds byte_write;    // TPINT for configuration bytes and data EEPROM
  microseconds bulk_erase;    // TERAB
  microseconds page_erase;    // TERAS
};

struct Family {
  std::string_view name;
  WriteMethod write;
  std::uint32_t user_id;  // first user ID byte
  std::uint32_t user_id_bytes;
  std::uint32_t config;  // first configuration byte
  std::uint32_t config_bytes;
  std::uint32_t eeprom;      // first data EEPROM byte
  std::uint32_t page_words;  // program memory erase page
  Timing timing;
};

struct Part {
  std::string_view name;
  std::optional<std::uint16_t> id;  // DEVICEID at 0x3FFFFE; nothing when NOT FOUND
  const Family* family;
  std::uint32_t flash_bytes;
  std::uint32_t eeprom_bytes;
};

// Where every family of the catalogue keeps its revision and device IDs [Q43 PS, memory map]
// [Q10 DS, memory map]: one word each.
inline constexpr std::uint32_t kRevisionId = 0x3FFFFC;
inline constexpr std::uint32_t kDeviceId = 0x3FFFFE;

std::span<const Part> Parts();
std::span<const Family* const> Families();

// The part of that name (upper or lower case), or nothing.
const Part* FindPart(std::string_view name);
// The part whose device ID this is, or nothing.
const Part* FindPart(std::uint16_t id);

}  // namespace pic18icsp::eightbit

namespace pic18icsp::eightbit {

// "B1" for a REVISIONID of 0xA041: bits 15:12 read 1010, MJRREV (bits 11:6) counts from A,
// MNRREV (bits 5:0) from 0 [Q43 PS §2.6] [Q84 PS §2.6] [Q10 DS §4.9.2]. Nothing when the fixed
// bits are not 1010, which is how an answer of a chip of another protocol family looks.
std::optional<std::string> RevisionName(std::uint16_t revision_id);

}  // namespace pic18icsp::eightbit
