// The PIC18 families programmed with 8-bit commands and 24-bit payloads: PIC18F-Q10, PIC18F-Q43,
// PIC18F-Q84 (and PIC18F-K42, named only). One engine serves them; what differs is data
// (EightBitProtocol).
//
// Sources, cited beside each number as [short name, section]:
//   [Q43 PS]  PIC18-Q43 Family Programming Specification (Microchip online documentation,
//             GUID-7244BD9E): Introduction, §2.4 Configuration Bytes, §2.6 Revision ID, §3.1.3
//             Program/Verify Commands and Table 3-1, §3.2 Programming Algorithms, §6.10 CONFIG10,
//             the Program Memory Map figure.
//   [Q84 PS]  PIC18-Q83/84 Family Programming Specification (DS40002137; online GUID-6D8CDB7E):
//             §1.4.1 Erasing Memory, §1.4.2 Writing Memory, §2.4, §2.6, §3.1.3.1 Program Data,
//             §3.1.3.3 Increment Address, §3.1.3.5 Bulk Erase, §3.1.3.6 Page Erase.
//   [Q41 PS]  PIC18-Q41 Family Programming Specification (GUID-84A803D3) §3.1.3 and its Table 1:
//             the same command set; read where the Q43 page is cut short.
//   [Q24 PS]  PIC18-Q24 Family Programming Specification (GUID-5DB5E931) §3.1.3.5 Bulk Erase
//             and §4 Electrical Specifications.
//   [Q20 PS]  PIC18-Q20 Family Programming Specification (GUID-5F91507F) §3.1.3.2 Read Data.
//   [Q10 DS]  PIC18F26/45/46Q10 Data Sheet (GUID-3DE2FD80) §4.9.1, §4.9.2 and the Program Memory
//             Map figure; PIC18F27/47Q10 Data Sheet (GUID-D4E09E0B), the same sections and §4.7.5
//             CONFIG5; PIC18F24/25Q10 Data Sheet (GUID-B28C4150) §11.1 Table 11-2.
//   [Q43 DS]  PIC18F26/46/56Q43 Data Sheet (GUID-D364745C) §8.5.10, §8.7.1; PIC18F25/45/55Q43
//             Data Sheet (GUID-120FC00A) §8.7.1; the Q data sheets' §10.3 ("a PFM page is 128
//             words").
//   [Q84 DS]  PIC18F26/46/56Q84 Data Sheet (GUID-7112B2B7) §8.5.10, §8.7.1 and its Program Memory
//             Map.
// NOT FOUND in the documents that could be searched: the PIC18F-K42 programming specification
// and data sheet, the PIC18F-Q10 programming specification, the PIC18F27/47/57Q43 and
// PIC18F27/47/57Q84 data sheets (so their device IDs), the rows of Table 3-1 after Load PC Address,
// the configuration bit masks but those of the code-protection bytes, and every value of the
// electrical tables but TENTS (the searchable copies of those tables and of Table 3-1 stop before
// them).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plugins/pic18icsp/engine/family.h"

namespace pic18icsp {

struct EightBitProtocol {
  // Timing: TENTS, TENTH, TDLY, TPINT (program memory and user IDs; configuration and data
  // EEPROM), TERAB, TERAS.
  std::chrono::nanoseconds entry_setup;
  std::chrono::microseconds entry_hold;
  std::chrono::nanoseconds command_delay;
  std::chrono::microseconds word_write;
  std::chrono::microseconds byte_write;
  std::chrono::microseconds bulk_erase;
  std::chrono::microseconds page_erase;

  std::uint32_t eeprom_base;
  // The family's own programming specification was read: the engine writes. Otherwise it reads
  // and identifies, and refuses to write or erase.
  bool writes_confirmed;
};

extern const Family kFamilyQ10;
extern const Family kFamilyQ43;
extern const Family kFamilyQ84;

// REVISIONID at 0x3FFFFC: bits 15:12 read 1010, MJRREV (11:6) counts from A, MNRREV (5:0) from
// 0; 0xA041 is "B1" [Q43 PS §2.6] [Q84 PS §2.6] [Q10 DS §4.9.2]. Nothing when the fixed bits are
// not 1010: what a released data line (all ones) or a chip of another command set gives.
std::optional<std::string> RevisionName(std::uint16_t revision_id);

// Enters programming mode the 8-bit families' way (high voltage, or the key with MCLR low when
// `settings.low_voltage`), reads REVISIONID and DEVICEID with reading commands only, and leaves
// with every line safe. Nothing when the revision ID lacks its fixed bits: no chip of these
// families answers.
struct EightBitIds {
  std::uint16_t revision_id;
  std::uint16_t device_id;
};
std::optional<EightBitIds> ProbeEightBit(Bus& bus, const EngineSettings& settings);

// REVISIONID through an engine in programming mode, when it is an 8-bit family's; nothing for
// an engine of another command set.
std::optional<std::uint16_t> ReadEightBitRevision(Engine& engine);

// Why `match` is read but never written (its family's programming commands are not confirmed),
// or nothing when it may be written or is not an 8-bit part.
std::optional<std::string> ReadOnlyReason(const PartMatch& match);

// Why a part the user may name is not in the catalogue (its device ID or its family's
// programming data could not be confirmed), or nothing for a name this list does not hold.
std::optional<std::string> UnconfirmedPart(std::string_view name);

}  // namespace pic18icsp
