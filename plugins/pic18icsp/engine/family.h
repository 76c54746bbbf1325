// The PIC18 parts the plug-in programs, grouped by command family. A family is data (its parts,
// their sizes and IDs, where the code-protection bits sit) plus the factory of its engine; the
// entry-point layer finds a part by name or by device ID and asks its family for an engine.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "plugins/pic18icsp/engine/engine.h"

namespace pic18icsp {

struct Part {
  std::string_view name;         // "PIC18F452"
  std::uint16_t device_id;       // the word at 0x3FFFFE with the revision bits clear
  std::uint16_t device_id_mask;  // the bits of that word that name the part
  std::uint32_t program_bytes;
  std::uint32_t eeprom_bytes;
  std::uint32_t write_bytes;                   // the program-memory write buffer
  std::span<const std::uint8_t> config_masks;  // implemented bits of each configuration byte
};

struct Family;
using EngineFactory = std::unique_ptr<Engine> (*)(const Family& family, const Part& part, Bus& bus,
                                                  const EngineSettings& settings);

struct Family {
  std::string_view name;      // "PIC18FXX2/XX8"
  std::string_view document;  // the programming specification it is written from
  std::span<const Part> parts;
  bool low_voltage_entry;  // the family can enter programming mode through PGM
  // The least time between two line changes the family's clock and data timing allows; a port
  // never steps faster, whatever DelayIO says.
  std::chrono::nanoseconds min_step;
  EngineFactory make_engine;
  // Whether the configuration bytes as read leave any memory code-protected.
  bool (*code_protected)(const Part& part, std::span<const std::uint8_t> config);
  const void* protocol;  // the family's own protocol data, read by its engine only
};

struct PartMatch {
  const Family* family;
  const Part* part;
};

// Every family the plug-in drives.
std::span<const Family* const> Families();
// Case-insensitive.
std::optional<PartMatch> FindPart(std::string_view name);
// By the word read from 0x3FFFFE.
std::optional<PartMatch> FindPartById(std::uint16_t device_id);

// Throws EngineError unless `size` bytes from `offset` lie inside the part's region.
void CheckPartRange(const Part& part, Region region, std::uint32_t offset, std::size_t size);

inline std::unique_ptr<Engine> MakeEngine(const PartMatch& match, Bus& bus,
                                          const EngineSettings& settings) {
  return match.family->make_engine(*match.family, *match.part, bus, settings);
}

}  // namespace pic18icsp
