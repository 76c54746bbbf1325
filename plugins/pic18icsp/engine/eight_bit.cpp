// The 8-bit-command engine and the families it serves.
//
// A command is 8 bits, MSb first; a command with a payload is followed, after TDLY, by 24 more
// clocks: a Start bit, Pad bits, the data MSb first and a Stop bit, Start, Pad and Stop driven as
// 0 by the programmer [Q43 PS §3.1.3] [Q41 PS §3.1.3]. The data line changes with the rising clock
// edge and holds across the falling one; on reads the chip drives the line from the first falling
// payload edge to the 24th and the engine reads it before each falling edge [Q20 PS §3.1.3.2].
#include "plugins/pic18icsp/engine/eight_bit.h"

#include <algorithm>
#include <array>
#include <vector>

#include "settings/key_tree.h"

namespace pic18icsp {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// --- The commands [Q43 PS Table 3-1] [Q41 PS Table 1]. Load PC Address (1000 0000, 80h, payload,
// TDLY) and the leading bits of Bulk Erase (0001 100x) are legible there; the other rows are cut
// off in the searchable copy, so their values are NOT FOUND beyond what the text says: bit 1 of
// Read Data selects the increment [Q20 PS §3.1.3.2], bit 5 of Program Data does
// [Q84 PS §3.1.3.1]. The values are those of the 8-bit command set as published for these
// families, to be checked against Table 3-1. ---
constexpr std::uint8_t kLoadPc = 0x80;
constexpr std::uint8_t kBulkErase = 0x18;
constexpr std::uint8_t kReadDataIncrement = 0xFE;     // Read Data 0xFC with bit 1 set
constexpr std::uint8_t kProgramDataIncrement = 0xE0;  // Program Data 0xC0 with bit 5 set

// Bulk Erase's payload selects regions: bit 0 data EEPROM, bit 1 Flash, bit 2 user IDs, bit 3
// configuration; on a code-protected part a configuration erase takes every region with it
// [Q84 PS §3.1.3.5] [Q24 PS §3.1.3.5] (the Q43 page of this section: NOT FOUND). Configuration
// bytes and data EEPROM have no page erase: only a bulk erase clears them [Q84 PS §1.4.1,
// §3.1.3.6], and the configuration flowchart starts with one unless the part is erased or new [Q43
// PS §3.2, Figure 3-17 note 1]. The operations that write the configuration leave that erase to the
// caller's choice of a whole-chip write.
constexpr std::uint32_t kEraseEverything = 0xF;

// The low-voltage key: 32 bits, MSb first [Q43 PS Introduction, "32 clocks and MSb first"]. Its
// value "MCHP" is Microchip's Enhanced ICSP key (dsPIC33 Flash Programming Specification §3.4:
// 0x4D434850, MSb first); the PIC18-Q pages giving it are NOT FOUND.
constexpr std::uint32_t kLowVoltageKey = 0x4D434850;

constexpr std::uint32_t kUserIdBase = 0x200000;  // [Q43 PS, memory map] [Q10 DS, memory map]
constexpr std::uint32_t kConfigBase = 0x300000;  // [Q43 PS §2.4] [Q84 PS §2.4]
constexpr std::uint32_t kRevisionId = 0x3FFFFC;  // [Q43 PS §2.6]
constexpr std::uint32_t kDeviceId = 0x3FFFFE;    // [Q43 PS, memory map]
// Reads and writes go to the port a program-memory page at a time: 128 words [Q43 DS §10.3].
constexpr std::size_t kPageBytes = 256;

// A payload carries its data right-aligned before the Stop bit: bits 22..1 of the 24.
constexpr std::uint32_t Payload(std::uint32_t value) {
  return (value & 0x3FFFFF) << 1;
}

const EightBitProtocol& ProtocolOf(const Family& family) {
  return *static_cast<const EightBitProtocol*>(family.protocol);
}

class EightBitEngine final : public Engine {
 public:
  EightBitEngine(const Family& family, const Part& part, Bus& bus, const EngineSettings& settings)
      : family_(family), p_(ProtocolOf(family)), part_(part), bus_(bus), settings_(settings) {}

  void Enter() override {
    lv_ = settings_.low_voltage;
    // Clock and data low before the supply and MCLR rise (TENTS), TENTH before the first command.
    bus_.Step(kSafeLines);
    bus_.Step({.vdd = true});
    bus_.Hold(Micro(p_.entry_setup));
    if (lv_) {
      // MCLR stays low for the whole session; the key goes in MSb first.
      Bits(kLowVoltageKey, 32);
    } else {
      bus_.Step({.vpp = true, .vdd = true});
    }
    bus_.Hold(p_.entry_hold);
  }

  void Exit() noexcept override {
    try {
      bus_.Step({.vdd = true});  // MCLR/VPP down (or kept low) with clock and data low first
      bus_.Flush();
    } catch (const std::exception&) {
      // The port is gone: Safe() below has nothing to drive either.
    }
    bus_.Safe();
  }

  std::uint16_t ReadDeviceId() override { return ReadWords(kDeviceId, 1)[0]; }
  std::uint16_t ReadRevisionId() { return ReadWords(kRevisionId, 1)[0]; }

  void Read(Region region, std::uint32_t offset, std::span<std::uint8_t> out) override {
    CheckRange(region, offset, out.size());
    if (ByteRegion(region)) {
      const auto bytes = ReadBytes(Base(region) + offset, out.size());
      std::ranges::copy(bytes, out.begin());
      return;
    }
    // Word regions: whole words around the bytes asked for, low byte first.
    const std::uint32_t first = offset & ~1u;
    const std::size_t count = (offset + out.size() - first + 1) / 2;
    const auto words = ReadWords(Base(region) + first, count);
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::size_t at = offset - first + i;
      out[i] = static_cast<std::uint8_t>(words[at / 2] >> (at % 2 ? 8 : 0));
    }
  }

  std::size_t WriteUnit(Region region) const override {
    switch (region) {
      case Region::kProgram:
        return part_.write_bytes;
      case Region::kId:
        return 8;
      case Region::kConfig:
      case Region::kEeprom:
        return 1;  // one byte, one internally timed write
    }
    return 1;
  }

  void Write(Region region, std::uint32_t offset, std::span<const std::uint8_t> data) override {
    CheckWritable();
    CheckRange(region, offset, data.size());
    const std::size_t unit = WriteUnit(region);
    if (offset % unit != 0 || data.size() % unit != 0)
      throw EngineError("A write must cover whole rows of the write buffer.");
    for (std::size_t start = 0; start < data.size(); start += unit) {
      const auto chunk = data.subspan(start, unit);
      const std::uint32_t address = Base(region) + offset + static_cast<std::uint32_t>(start);
      if (ByteRegion(region))
        WriteBytes(address, chunk);
      else
        WriteWords(address, chunk);
    }
  }

  void EraseAll() override {
    CheckWritable();
    Command(kBulkErase, kEraseEverything);
    bus_.Hold(p_.bulk_erase);
  }

 private:
  static microseconds Micro(nanoseconds time) { return std::chrono::ceil<microseconds>(time); }
  static bool ByteRegion(Region region) {
    return region == Region::kConfig || region == Region::kEeprom;
  }
  std::uint32_t Base(Region region) const {
    switch (region) {
      case Region::kProgram:
        return 0;
      case Region::kId:
        return kUserIdBase;
      case Region::kConfig:
        return kConfigBase;
      case Region::kEeprom:
        return p_.eeprom_base;
    }
    return 0;
  }

  void CheckRange(Region region, std::uint32_t offset, std::size_t size) const {
    CheckPartRange(part_, region, offset, size);
  }

  void CheckWritable() const {
    if (auto reason = ReadOnlyReason({&family_, &part_})) throw EngineError(*reason);
  }

  Lines Held(bool pgc, bool pgd) const {
    return {.pgc = pgc, .pgd = pgd, .vpp = !lv_, .vdd = true};
  }

  // One bit per clock: data set with the rising edge, latched by the chip on the falling edge.
  void Bits(std::uint32_t value, int count) {
    for (int bit = count - 1; bit >= 0; --bit) {
      const bool level = value >> bit & 1;
      bus_.Step(Held(true, level));
      bus_.Step(Held(false, level));
    }
  }

  // Clock and data low for at least `time`: steps of unchanged lines when the port's step time
  // is known, so the wait travels in the batch; a Hold otherwise.
  void Wait(nanoseconds time) {
    const nanoseconds step = bus_.StepTime();
    if (step <= nanoseconds{0}) {
      Drain();  // a Hold flushes the batch: keep what it sampled
      return bus_.Hold(Micro(time));
    }
    for (auto n = (time + step - nanoseconds{1}) / step; n > 0; --n) bus_.Step(Held(false, false));
  }

  void Command(std::uint8_t command) {
    Bits(command, 8);
    Wait(p_.command_delay);
  }
  void Command(std::uint8_t command, std::uint32_t value) {
    Command(command);
    Bits(Payload(value), 24);
  }
  // A payload from the chip: the data line released and sampled at every clock.
  void ReadPayload() {
    Command(kReadDataIncrement);
    for (int bit = 0; bit < 24; ++bit) {
      bus_.Step(Held(true, true), true);
      bus_.Step(Held(false, true));
    }
  }

  // Drives what is queued and keeps the data levels sampled, for the next Fields().
  void Drain() {
    const auto levels = bus_.Flush();
    sampled_.insert(sampled_.end(), levels.begin(), levels.end());
  }

  // The value bits of each 24-bit field read since the last call: `width` bits ending just
  // before the Stop bit.
  std::vector<std::uint32_t> Fields(int width) {
    Drain();
    const std::vector<bool> levels = std::move(sampled_);
    sampled_.clear();
    std::vector<std::uint32_t> values(levels.size() / 24);
    for (std::size_t i = 0; i < values.size(); ++i)
      for (int bit = 23 - width; bit < 23; ++bit)
        values[i] = values[i] << 1 | levels[24 * i + static_cast<std::size_t>(bit)];
    return values;
  }

  std::vector<std::uint16_t> ReadWords(std::uint32_t address, std::size_t count) {
    std::vector<std::uint16_t> words;
    while (words.size() < count) {
      const std::size_t n = std::min(kPageBytes / 2, count - words.size());
      Command(kLoadPc, address + 2 * static_cast<std::uint32_t>(words.size()));
      for (std::size_t i = 0; i < n; ++i) ReadPayload();
      for (auto v : Fields(16)) words.push_back(static_cast<std::uint16_t>(v));
    }
    return words;
  }

  std::vector<std::uint8_t> ReadBytes(std::uint32_t address, std::size_t count) {
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
      const std::size_t n = std::min(kPageBytes, count - bytes.size());
      Command(kLoadPc, address + static_cast<std::uint32_t>(bytes.size()));
      for (std::size_t i = 0; i < n; ++i) ReadPayload();
      for (auto v : Fields(8)) bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
  }

  // Program Data writes one word at once, internally timed (TPINT) [Q84 PS §3.1.3.1, §1.4.2]: 16
  // bits in program memory and user IDs, 8 in configuration and EEPROM, in the same 24-bit payload.
  // Erased words (FFFFh) need no write, and a Load PC Address skips them.
  void WriteWords(std::uint32_t address, std::span<const std::uint8_t> data) {
    std::optional<std::uint32_t> pc;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
      const std::uint16_t word = static_cast<std::uint16_t>(data[i] | data[i + 1] << 8);
      if (word == 0xFFFF) continue;
      const std::uint32_t at = address + static_cast<std::uint32_t>(i);
      if (pc != at) Command(kLoadPc, at);
      Command(kProgramDataIncrement, word);
      Wait(p_.word_write);
      pc = at + 2;
    }
    bus_.Flush();
  }

  void WriteBytes(std::uint32_t address, std::span<const std::uint8_t> data) {
    std::optional<std::uint32_t> pc;
    for (std::size_t i = 0; i < data.size(); ++i) {
      if (data[i] == 0xFF) continue;
      const std::uint32_t at = address + static_cast<std::uint32_t>(i);
      if (pc != at) Command(kLoadPc, at);
      Command(kProgramDataIncrement, data[i]);
      Wait(p_.byte_write);
      pc = at + 1;
    }
    bus_.Flush();
  }

  const Family& family_;
  const EightBitProtocol& p_;
  const Part& part_;
  Bus& bus_;
  EngineSettings settings_;
  bool lv_ = false;
  std::vector<bool> sampled_;
};

std::unique_ptr<Engine> MakeEightBitEngine(const Family& family, const Part& part, Bus& bus,
                                           const EngineSettings& settings) {
  return std::make_unique<EightBitEngine>(family, part, bus, settings);
}

// Code protection is a configuration bit, 0 when on: the byte at `kByte` (from 30 0000h), the
// bits `kBits` of it. Protected memory reads as zeros [Q20 PS §3.1.3.2] and a bulk erase of the
// configuration lifts it [Q84 PS §3.1.3.5].
template <std::size_t kByte, std::uint8_t kBits>
bool ProtectedBy(const Part&, std::span<const std::uint8_t> config) {
  return config.size() > kByte && (config[kByte] & kBits) != kBits;
}
// PIC18F-Q10: CONFIG5L (30 0008h), bit 0 CP for program memory, bit 1 CPD for data EEPROM; the
// high byte has no bits [Q10 DS §4.7.5 CONFIG5].
constexpr auto kQ10CodeProtected = ProtectedBy<8, 0x03>;
// PIC18F-Q43 and -Q84: CONFIG10 (30 0009h), bit 0 CP for program memory and data EEPROM
// [Q43 PS §6.10 CONFIG10] [Q43 DS §8.5.10] [Q84 DS §8.5.10].
constexpr auto kQCodeProtected = ProtectedBy<9, 0x01>;

// The timing of the whole command set. Only TENTS was readable, and only in a sibling family's
// table; the rest are NOT FOUND and stand at values chosen to be safely long, to be replaced by
// the programming specification's own figures. A verify follows every write.
constexpr EightBitProtocol Protocol(std::uint32_t eeprom_base, bool writes_confirmed) {
  return {
      .entry_setup = nanoseconds{100},     // TENTS min 100 ns [Q24 PS §4] (Q43's: NOT FOUND)
      .entry_hold = microseconds{250},     // TENTH: NOT FOUND, chosen
      .command_delay = nanoseconds{2000},  // TDLY: NOT FOUND, chosen
      .word_write = microseconds{100},     // TPINT, program memory: NOT FOUND, chosen
      .byte_write = milliseconds{11},      // TPINT, configuration and EEPROM: NOT FOUND, chosen
      .bulk_erase = milliseconds{25},      // TERAB: NOT FOUND, chosen
      .page_erase = milliseconds{11},      // TERAS [Q84 PS §3.1.3.6]: NOT FOUND, chosen
      .eeprom_base = eeprom_base,
      .writes_confirmed = writes_confirmed,
  };
}

// Sizes, device IDs and configuration masks are the catalogue's rows
// (plugins/kit/core/catalogue.h).
namespace catalogue = tessil::kit::catalogue;

// --- PIC18F-Q10: 12 configuration bytes at 30 0000h-30 000Bh, data EEPROM from 31 0000h [Q10 DS,
// Program Memory Map]. Its programming specification: NOT FOUND, so its parts are read but not
// written. ---
constexpr EightBitProtocol kQ10Protocol = Protocol(catalogue::kQ10Eeprom, false);
constexpr auto kQ10Parts =
    CatalogueParts<CatalogueCount(catalogue::kQ10Spec)>(catalogue::kQ10Spec, kPageBytes);

// --- PIC18F-Q43: data EEPROM from 38 0000h, 10 configuration bytes from 30 0000h [Q43 PS memory
// map, §2.4]. ---
constexpr EightBitProtocol kQ43Protocol = Protocol(catalogue::kQEeprom, true);
constexpr auto kQ43Parts =
    CatalogueParts<CatalogueCount(catalogue::kQ43Spec)>(catalogue::kQ43Spec, kPageBytes);

// --- PIC18F-Q84: data EEPROM from 38 0000h [Q84 DS memory map]; 35 configuration bytes [Q84 PS
// §2.4]. ---
constexpr EightBitProtocol kQ84Protocol = Protocol(catalogue::kQEeprom, true);
constexpr auto kQ84Parts =
    CatalogueParts<CatalogueCount(catalogue::kQ84Spec)>(catalogue::kQ84Spec, kPageBytes);

// One clock half: TDLY is the only clock-related figure these engines wait for, and it is NOT
// FOUND; the half-period minimum of the 8-bit interface is NOT FOUND too. 100 ns, the 4-bit
// families' period, keeps each half at least that long.
constexpr nanoseconds kEightBitMinStep{100};

struct Unconfirmed {
  std::string_view name;
  std::string_view why;
};
constexpr Unconfirmed kUnconfirmed[] = {
    {"PIC18F27Q43", "its device ID"},
    {"PIC18F47Q43", "its device ID"},
    {"PIC18F57Q43", "its device ID"},
    {"PIC18F27Q84", "its device ID"},
    {"PIC18F47Q84", "its device ID"},
    {"PIC18F57Q84", "its device ID"},
    {"PIC18F26K42", "the PIC18F-K42 family's programming data"},
    {"PIC18F47K42", "the PIC18F-K42 family's programming data"},
};

}  // namespace

const Family kFamilyQ10{"PIC18F-Q10",     catalogue::kQ10Spec, kQ10Parts,         true,
                        kEightBitMinStep, MakeEightBitEngine,  kQ10CodeProtected, &kQ10Protocol};
const Family kFamilyQ43{"PIC18F-Q43",     catalogue::kQ43Spec, kQ43Parts,       true,
                        kEightBitMinStep, MakeEightBitEngine,  kQCodeProtected, &kQ43Protocol};
const Family kFamilyQ84{"PIC18F-Q84",     catalogue::kQ84Spec, kQ84Parts,       true,
                        kEightBitMinStep, MakeEightBitEngine,  kQCodeProtected, &kQ84Protocol};

std::optional<std::string> RevisionName(std::uint16_t revision_id) {
  if (revision_id >> 12 != 0b1010) return std::nullopt;
  const unsigned major = revision_id >> 6 & 0x3F;
  const unsigned minor = revision_id & 0x3F;
  if (major >= 26) return std::nullopt;
  return std::string(1, static_cast<char>('A' + major)) + std::to_string(minor);
}

std::optional<EightBitIds> ProbeEightBit(Bus& bus, const EngineSettings& settings) {
  EightBitEngine engine(kFamilyQ43, kQ43Parts[0], bus, settings);
  EightBitIds ids{};
  try {
    engine.Enter();
    ids.revision_id = engine.ReadRevisionId();
    ids.device_id = engine.ReadDeviceId();
  } catch (...) {
    engine.Exit();
    throw;
  }
  engine.Exit();
  if (!RevisionName(ids.revision_id)) return std::nullopt;
  return ids;
}

std::optional<std::uint16_t> ReadEightBitRevision(Engine& engine) {
  auto* eight_bit = dynamic_cast<EightBitEngine*>(&engine);
  if (!eight_bit) return std::nullopt;
  return eight_bit->ReadRevisionId();
}

std::optional<std::string> ReadOnlyReason(const PartMatch& match) {
  if (match.family->make_engine != MakeEightBitEngine ||
      static_cast<const EightBitProtocol*>(match.family->protocol)->writes_confirmed)
    return std::nullopt;
  return std::string(match.part->name) + " can be read, but this plug-in does not write the " +
         std::string(match.family->name) +
         " family: its programming commands could not be confirmed from Microchip's documents. "
         "Nothing was written to it.";
}

std::optional<std::string> UnconfirmedPart(std::string_view name) {
  for (const auto& part : kUnconfirmed)
    if (tessil::EqualsNoCase(part.name, name))
      return std::string(part.name) + " is not supported: " + std::string(part.why) +
             " could not be confirmed from Microchip's documents.";
  return std::nullopt;
}

}  // namespace pic18icsp
