// The PIC18 parts the plug-in programs, grouped by command family. A family is data (its parts,
// their sizes and IDs, where the code-protection bits sit) plus the factory of its engine; the
// entry-point layer finds a part by name or by device ID and asks its family for an engine.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "plugins/kit/core/catalogue.h"
#include "plugins/pic18icsp/engine/engine.h"

namespace pic18icsp {

// A part as the engines see it. Everything but the write buffer is the device catalogue's row,
// copied at compile time by `CataloguePart`/`CatalogueParts`.
struct Part {
  std::string_view name;         // "PIC18F452"
  std::uint16_t device_id;       // the word at 0x3FFFFE with the revision bits clear
  std::uint16_t device_id_mask;  // the bits of that word that name the part
  std::uint32_t program_bytes;
  std::uint32_t eeprom_bytes;
  std::uint32_t write_bytes;  // the program-memory write buffer
  // Every configuration byte from 30 0000h: `mask` holds the implemented bits.
  std::span<const tessil::kit::ConfigByte> config;
};

// The implemented bits of each configuration byte.
inline std::vector<std::uint8_t> ConfigMasks(const Part& part) {
  std::vector<std::uint8_t> masks;
  for (const tessil::kit::ConfigByte& byte : part.config) masks.push_back(byte.mask);
  return masks;
}

// The catalogue's row `name`, driven with a `write_bytes` buffer. It must be in the catalogue with
// `document` as its programming specification, or the table that asks for it does not compile.
consteval Part CataloguePart(std::string_view document, std::string_view name,
                             std::uint32_t write_bytes) {
  for (const auto* rows :
       {&tessil::kit::catalogue::kDevices, &tessil::kit::catalogue::kEightBitDevices})
    for (const tessil::kit::Device& d : *rows)
      if (d.name == name && d.programming_spec == document)
        return {d.name,         d.device_id, d.device_id_mask, d.program_bytes,
                d.eeprom_bytes, write_bytes, d.config};
  throw "the part is not in the device catalogue under this programming specification";
}

// How many rows of the catalogue name `document` as their programming specification.
consteval std::size_t CatalogueCount(std::string_view document) {
  std::size_t n = 0;
  for (const tessil::kit::Device& d : tessil::kit::catalogue::kEightBitDevices)
    n += d.programming_spec == document;
  return n;
}

// Every 8-bit-command row of the catalogue written from `document`, in its order, each driven with
// a `write_bytes` buffer.
template <std::size_t N>
consteval std::array<Part, N> CatalogueParts(std::string_view document, std::uint32_t write_bytes) {
  std::array<Part, N> parts{};
  std::size_t i = 0;
  for (const tessil::kit::Device& d : tessil::kit::catalogue::kEightBitDevices)
    if (d.programming_spec == document) parts[i++] = CataloguePart(document, d.name, write_bytes);
  return parts;
}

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
