#include "plugins/pic18icsp/eightbit/families.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pic18icsp::eightbit {
namespace {

using std::chrono::milliseconds;

// The timing of the whole 8-bit command set. Only TENTS was readable, and only in sibling
// families' tables; the rest are NOT FOUND and stand at values chosen to be safely long, to be
// replaced by the programming specification's own figures. A verify after every write catches a
// value that proves too short on silicon.
constexpr Timing kTiming{
    .entry_setup = nanoseconds(100),     // TENTS min 100 ns [Q24 PS §4] (Q43 table: NOT FOUND)
    .entry_hold = microseconds(250),     // TENTH: NOT FOUND, chosen
    .command_delay = nanoseconds(2000),  // TDLY: NOT FOUND, chosen
    .word_write = microseconds(100),     // TPINT, program memory: NOT FOUND, chosen
    .byte_write = milliseconds(11),      // TPINT, configuration/EEPROM: NOT FOUND, chosen
    .bulk_erase = milliseconds(25),      // TERAB: NOT FOUND, chosen
    .page_erase = milliseconds(11),      // TERAS: NOT FOUND, chosen
};

constexpr Family kQ10{
    .name = "PIC18F-Q10",
    // The Q10 programming specification could not be read: the data sheets give the map and
    // the IDs, not the write commands.
    .write = WriteMethod::kUnconfirmed,
    .user_id = 0x200000,   // [Q10 DS, Program Memory Map]: 20 0000h-20 00FFh
    .user_id_bytes = 256,  // 128 words [Q10 DS, Program Memory Map]
    .config = 0x300000,    // [Q10 DS, Program Memory Map]: 30 0000h-30 000Bh
    .config_bytes = 12,    // 6 words [Q10 DS, Program Memory Map]
    .eeprom = 0x310000,    // [Q10 DS, Program Memory Map]: 31 0000h
    .page_words = 128,     // sector erase size [Q10 DS (24/25Q10) §11.1 Table 11-2]
    .timing = kTiming,
};

constexpr Family kQ43{
    .name = "PIC18F-Q43",
    .write = WriteMethod::kProgramData,
    .user_id = 0x200000,  // [Q43 PS, Program Memory Map]: 20 0000h-20 003Fh
    .user_id_bytes = 64,  // 32 words [Q43 PS, Program Memory Map]
    .config = 0x300000,   // [Q43 PS §2.4]
    .config_bytes = 10,   // [Q43 PS §2.4]; 30 0000h-30 0009h in the map
    .eeprom = 0x380000,   // [Q43 PS, Program Memory Map]: 38 0000h-38 03FFh
    .page_words = 128,    // [Q43 DS §10.3] "a PFM page is 128 words"
    .timing = kTiming,
};

constexpr Family kQ84{
    .name = "PIC18F-Q84",
    .write = WriteMethod::kProgramData,
    .user_id = 0x200000,  // [Q84 DS, Program Memory Map]: 20 0000h-20 001Fh
    .user_id_bytes = 32,  // the map's address range (its label says 32 words)
    .config = 0x300000,   // [Q84 PS §2.4]
    .config_bytes = 35,   // [Q84 PS §2.4]; 30 0000h-30 0022h in [Q84 DS] map
    .eeprom = 0x380000,   // [Q84 DS, Program Memory Map]: 38 0000h-38 03FFh
    .page_words = 128,    // [Q43 DS §10.3], the Q family's page (Q84 page: NOT FOUND)
    .timing = kTiming,
};

constexpr Family kK42{
    .name = "PIC18F-K42",
    // Neither the K42 programming specification nor its data sheet could be read.
    .write = WriteMethod::kUnconfirmed,
    .user_id = 0,
    .user_id_bytes = 0,
    .config = 0,
    .config_bytes = 0,
    .eeprom = 0,
    .page_words = 0,
    .timing = kTiming,
};

constexpr std::array kFamilies{&kQ10, &kQ43, &kQ84, &kK42};

constexpr std::array kParts{
    // Device IDs [Q10 DS §4.9.1]; memory [Q10 DS, Family Types and Program Memory Map].
    Part{"PIC18F26Q10", 0x7180, &kQ10, 65536, 1024},
    Part{"PIC18F45Q10", 0x7140, &kQ10, 32768, 256},
    Part{"PIC18F46Q10", 0x7120, &kQ10, 65536, 1024},
    Part{"PIC18F27Q10", 0x7100, &kQ10, 131072, 1024},
    Part{"PIC18F47Q10", 0x70E0, &kQ10, 131072, 1024},
    // Device IDs [Q43 DS §8.7.1]; program memory 16/32/64 KW for x5/x6/x7, data EEPROM 1024
    // bytes [Q43 PS, Program Memory Map].
    Part{"PIC18F25Q43", 0x73C0, &kQ43, 32768, 1024},
    Part{"PIC18F45Q43", 0x73E0, &kQ43, 32768, 1024},
    Part{"PIC18F55Q43", 0x7400, &kQ43, 32768, 1024},
    Part{"PIC18F26Q43", 0x7420, &kQ43, 65536, 1024},
    Part{"PIC18F46Q43", 0x7440, &kQ43, 65536, 1024},
    Part{"PIC18F56Q43", 0x7460, &kQ43, 65536, 1024},
    Part{"PIC18F27Q43", std::nullopt, &kQ43, 131072, 1024},  // device ID NOT FOUND
    Part{"PIC18F47Q43", std::nullopt, &kQ43, 131072, 1024},  // device ID NOT FOUND
    Part{"PIC18F57Q43", std::nullopt, &kQ43, 131072, 1024},  // device ID NOT FOUND
    // Device IDs [Q84 DS §8.7.1]; program memory 32/64 KW for x6/x7, data EEPROM 1024 bytes
    // [Q84 DS, Program Memory Map].
    Part{"PIC18F26Q84", 0xA300, &kQ84, 65536, 1024},
    Part{"PIC18F46Q84", 0xA301, &kQ84, 65536, 1024},
    Part{"PIC18F56Q84", 0xA302, &kQ84, 65536, 1024},
    Part{"PIC18F27Q84", std::nullopt, &kQ84, 131072, 1024},  // device ID NOT FOUND
    Part{"PIC18F47Q84", std::nullopt, &kQ84, 131072, 1024},  // device ID NOT FOUND
    Part{"PIC18F57Q84", std::nullopt, &kQ84, 131072, 1024},  // device ID NOT FOUND
    // Everything NOT FOUND: named so that choosing them gets a clear refusal.
    Part{"PIC18F26K42", std::nullopt, &kK42, 0, 0},
    Part{"PIC18F47K42", std::nullopt, &kK42, 0, 0},
};

bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::span<const Part> Parts() {
  return kParts;
}
std::span<const Family* const> Families() {
  return kFamilies;
}

const Part* FindPart(std::string_view name) {
  const auto it =
      std::ranges::find_if(kParts, [&](const Part& p) { return SameName(p.name, name); });
  return it == kParts.end() ? nullptr : &*it;
}

const Part* FindPart(std::uint16_t id) {
  const auto it = std::ranges::find_if(kParts, [&](const Part& p) { return p.id == id; });
  return it == kParts.end() ? nullptr : &*it;
}

std::optional<std::string> RevisionName(std::uint16_t revision_id) {
  if (revision_id >> 12 != 0b1010) return std::nullopt;
  const unsigned major = revision_id >> 6 & 0x3F;
  const unsigned minor = revision_id & 0x3F;
  if (major >= 26) return std::nullopt;
  return std::string(1, static_cast<char>('A' + major)) + std::to_string(minor);
}

}  // namespace pic18icsp::eightbit
