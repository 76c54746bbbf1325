// The 4-bit-command engine and the three families it serves.
//
// Every number below comes from the programming specification named beside it. The stored
// library this was written against held none of the three specifications (DS39576, DS39622,
// DS41398), so each number marked "unverified" is the value as recalled from that document and
// must be checked against it before it is trusted; the margins chosen lean to the safe side
// (longer waits) where the recollection is uncertain.
#include "plugins/pic18icsp/engine/four_bit.h"

#include <algorithm>
#include <array>
#include <optional>

namespace pic18icsp {
namespace {

using std::chrono::microseconds;

// --- The commands (DS39622 Table 3-1 "PIC18F2XXX/4XXX command set"; DS39576 and DS41398 use the
// same 4-bit codes; unverified) ---
constexpr std::uint8_t kCore = 0x0;             // 0000 core instruction
constexpr std::uint8_t kShiftOutTablat = 0x2;   // 0010 shift out TABLAT
constexpr std::uint8_t kTableReadInc = 0x9;     // 1001 TBLRD*+
constexpr std::uint8_t kTableWrite = 0xC;       // 1100 TBLWT*
constexpr std::uint8_t kTableWriteInc2 = 0xD;   // 1101 TBLWT*+, post-increment by 2
constexpr std::uint8_t kTableWriteStart = 0xF;  // 1111 TBLWT*, start programming

// --- The core instructions the sequences use: PIC18 instruction encodings (any PIC18 data
// sheet, "Instruction set summary"), access bank, on the SFRs at their data-sheet addresses ---
constexpr std::uint8_t kTblptrU = 0xF8, kTblptrH = 0xF7, kTblptrL = 0xF6, kTablat = 0xF5;
constexpr std::uint8_t kEecon1 = 0xA6, kEecon2 = 0xA7, kEedata = 0xA8, kEeadr = 0xA9,
                       kEeadrh = 0xAA;
constexpr std::uint8_t kRd = 0, kWr = 1, kWren = 2, kCfgs = 6, kEepgd = 7;  // EECON1 bits
constexpr std::uint16_t kNop = 0x0000;
constexpr std::uint16_t Movlw(std::uint8_t k) {
  return 0x0E00 | k;
}
constexpr std::uint16_t Movwf(std::uint8_t f) {
  return 0x6E00 | f;
}
constexpr std::uint16_t MovfW(std::uint8_t f) {
  return 0x5000 | f;
}
constexpr std::uint16_t Bsf(std::uint8_t f, std::uint8_t b) {
  return 0x8000 | b << 9 | f;
}
constexpr std::uint16_t Bcf(std::uint8_t f, std::uint8_t b) {
  return 0x9000 | b << 9 | f;
}

constexpr std::uint32_t kIdBase = 0x200000;
constexpr std::uint32_t kConfigBase = 0x300000;
constexpr std::uint32_t kDeviceIdAddress = 0x3FFFFE;
constexpr std::uint32_t kPanelSelect = 0x3C0006;
// How often the WR bit of a data EEPROM write is polled after P11A before giving up.
constexpr int kEepromPolls = 64;

const FourBitProtocol& ProtocolOf(const Family& family) {
  return *static_cast<const FourBitProtocol*>(family.protocol);
}

class FourBitEngine final : public Engine {
 public:
  FourBitEngine(const Family& family, const Part& part, Bus& bus, const EngineSettings& settings)
      : p_(ProtocolOf(family)), part_(part), bus_(bus), settings_(settings) {}

  void Enter() override {
    tblptr_.reset();
    access_ = Access::kUnknown;
    const bool lv = settings_.low_voltage;
    bus_.Step(kSafeLines);
    bus_.Step({.vdd = true});
    bus_.Hold(p_.p13_vdd_setup);
    if (lv) {
      bus_.Step({.vdd = true, .pgm = true});
      bus_.Hold(p_.p15_pgm_setup);
    }
    bus_.Step({.vpp = true, .vdd = true, .pgm = lv});
    bus_.Hold(p_.p12_entry_hold);
  }

  void Exit() noexcept override {
    try {
      const bool lv = settings_.low_voltage;
      bus_.Step({.vpp = true, .vdd = true, .pgm = lv});  // clock and data low first
      bus_.Step({.vdd = true, .pgm = lv});
      if (lv) bus_.Step({.vdd = true});
      bus_.Hold(p_.p17_vdd_hold);
    } catch (const std::exception&) {
      // The port failed on the way out; Safe() below tries once more.
    }
    bus_.Safe();
  }

  std::uint16_t ReadDeviceId() override {
    std::array<std::uint8_t, 2> id{};
    ReadTable(kDeviceIdAddress, id);
    return static_cast<std::uint16_t>(id[1] << 8 | id[0]);
  }

  void Read(Region region, std::uint32_t offset, std::span<std::uint8_t> out) override {
    CheckRange(region, offset, out.size());
    if (region == Region::kEeprom) return ReadEeprom(offset, out);
    ReadTable(Base(region) + offset, out);
  }

  std::size_t WriteUnit(Region region) const override {
    switch (region) {
      case Region::kProgram:
        return part_.write_bytes;
      case Region::kId:
        return p_.id_write_bytes;
      case Region::kConfig:
      case Region::kEeprom:
        return 1;
    }
    return 1;
  }

  void Write(Region region, std::uint32_t offset, std::span<const std::uint8_t> data) override {
    CheckRange(region, offset, data.size());
    const std::size_t unit = WriteUnit(region);
    if (offset % unit != 0 || data.size() % unit != 0)
      throw EngineError("A write must cover whole rows of the write buffer.");
    switch (region) {
      case Region::kProgram:
      case Region::kId:
        return WriteRows(Base(region) + offset, data, unit);
      case Region::kConfig:
        return WriteConfig(offset, data);
      case Region::kEeprom:
        return WriteEeprom(offset, data);
    }
  }

  void EraseAll() override {
    for (const KeyWrite& key : p_.chip_erase) {
      SetTblptr(key.address);
      Command(kTableWrite, key.word);
    }
    Command(kCore, kNop);
    // Clock and data stay low while the erase runs (P11), then the discharge time (P10).
    bus_.Hold(p_.p11_bulk_erase + p_.p10_discharge);
    Command(kCore, kNop);
  }

 private:
  enum class Access { kUnknown, kFlash, kConfig, kEeprom };

  std::uint32_t Base(Region region) const {
    return region == Region::kId ? kIdBase : region == Region::kConfig ? kConfigBase : 0;
  }

  void CheckRange(Region region, std::uint32_t offset, std::size_t size) const {
    CheckPartRange(part_, region, offset, size);
  }

  // One bit per clock: data set with the rising edge, latched by the chip on the falling edge.
  void Bits(std::uint32_t value, int count) {
    const Lines held = bus_.lines();
    for (int i = 0; i < count; ++i, value >>= 1) {
      const bool bit = value & 1;
      bus_.Step({.pgc = true, .pgd = bit, .vpp = held.vpp, .vdd = held.vdd, .pgm = held.pgm});
      bus_.Step({.pgc = false, .pgd = bit, .vpp = held.vpp, .vdd = held.vdd, .pgm = held.pgm});
    }
  }

  void Command(std::uint8_t command, std::uint16_t operand) {
    Bits(command, 4);
    Bits(operand, 16);
  }

  // A command whose last 8 clocks bring a byte out of the chip: 8 clocks of zeros, then the data
  // line released and sampled at the end of each clock's high half (data changes on the rising
  // edge). Only queues; ByteAt decodes after the flush.
  void QueueRead(std::uint8_t command) {
    Bits(command, 4);
    Bits(0, 8);
    const Lines held = bus_.lines();
    for (int i = 0; i < 8; ++i) {
      bus_.Step({.pgc = true, .pgd = true, .vpp = held.vpp, .vdd = held.vdd, .pgm = held.pgm},
                true);
      bus_.Step({.pgc = false, .pgd = true, .vpp = held.vpp, .vdd = held.vdd, .pgm = held.pgm});
    }
  }

  static std::uint8_t ByteAt(const std::vector<bool>& levels, std::size_t index) {
    std::uint8_t value = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (levels.at(index * 8 + bit)) value |= static_cast<std::uint8_t>(1 << bit);
    return value;
  }

  // Loads only the pointer bytes that differ from what the chip holds.
  void SetTblptr(std::uint32_t address) {
    const std::uint8_t regs[] = {kTblptrU, kTblptrH, kTblptrL};
    for (int i = 0; i < 3; ++i) {
      const int shift = 16 - 8 * i;
      const std::uint8_t byte = static_cast<std::uint8_t>(address >> shift);
      if (tblptr_ && static_cast<std::uint8_t>(*tblptr_ >> shift) == byte) continue;
      Command(kCore, Movlw(byte));
      Command(kCore, Movwf(regs[i]));
    }
    tblptr_ = address;
  }

  void ReadTable(std::uint32_t address, std::span<std::uint8_t> out) {
    // A few hundred bytes per batch: long enough to keep a USB adapter busy, short enough to keep
    // the sample buffer small.
    constexpr std::size_t kChunk = 256;
    SetTblptr(address);
    for (std::size_t done = 0; done < out.size();) {
      const std::size_t n = std::min(kChunk, out.size() - done);
      for (std::size_t i = 0; i < n; ++i) QueueRead(kTableReadInc);
      const std::vector<bool> levels = bus_.Flush();
      for (std::size_t i = 0; i < n; ++i) out[done + i] = ByteAt(levels, i);
      done += n;
      *tblptr_ += static_cast<std::uint32_t>(n);
    }
  }

  void SelectAccess(Access access) {
    if (access_ == access) return;
    if (access == Access::kFlash && p_.single_panel_select) {
      Command(kCore, Bsf(kEecon1, kEepgd));
      Command(kCore, Bsf(kEecon1, kCfgs));
      SetTblptr(kPanelSelect);
      Command(kTableWrite, 0x0000);
    }
    Command(kCore, access == Access::kEeprom ? Bcf(kEecon1, kEepgd) : Bsf(kEecon1, kEepgd));
    Command(kCore, access == Access::kConfig ? Bsf(kEecon1, kCfgs) : Bcf(kEecon1, kCfgs));
    if (access != Access::kEeprom && p_.wren_for_writes) Command(kCore, Bsf(kEecon1, kWren));
    access_ = access;
  }

  // The NOP that follows a "start programming" write: its fourth clock stays high while the cells
  // are written (P9), then low for the discharge time (P10).
  void ProgramPulse(microseconds time) {
    Bits(kCore, 3);
    const Lines held = bus_.lines();
    bus_.Step({.pgc = true, .vpp = held.vpp, .vdd = held.vdd, .pgm = held.pgm});
    bus_.Hold(time);
    bus_.Step({.pgc = false, .vpp = held.vpp, .vdd = held.vdd, .pgm = held.pgm});
    bus_.Hold(p_.p10_discharge);
    Bits(kNop, 16);
  }

  void WriteRows(std::uint32_t address, std::span<const std::uint8_t> data, std::size_t unit) {
    SelectAccess(Access::kFlash);
    const microseconds time = std::max(settings_.row_time, p_.p9_row_write);
    for (std::size_t row = 0; row < data.size(); row += unit) {
      SetTblptr(address + static_cast<std::uint32_t>(row));
      for (std::size_t i = 0; i < unit; i += 2) {
        const auto word = static_cast<std::uint16_t>(data[row + i + 1] << 8 | data[row + i]);
        Command(i + 2 < unit ? kTableWriteInc2 : kTableWriteStart, word);
      }
      *tblptr_ += static_cast<std::uint32_t>(unit - 2);
      ProgramPulse(time);
    }
  }

  void WriteConfig(std::uint32_t offset, std::span<const std::uint8_t> data) {
    SelectAccess(Access::kConfig);
    for (std::size_t i = 0; i < data.size(); ++i) {
      SetTblptr(kConfigBase + offset + static_cast<std::uint32_t>(i));
      // The byte goes to the even or odd address the pointer names; the other half is ignored.
      Command(kTableWriteStart, static_cast<std::uint16_t>(data[i] << 8 | data[i]));
      ProgramPulse(p_.p9_config_write);
    }
  }

  void SetEeadr(std::uint32_t address) {
    Command(kCore, Movlw(static_cast<std::uint8_t>(address)));
    Command(kCore, Movwf(kEeadr));
    if (part_.eeprom_bytes > 256) {
      Command(kCore, Movlw(static_cast<std::uint8_t>(address >> 8)));
      Command(kCore, Movwf(kEeadrh));
    }
  }

  void ReadEeprom(std::uint32_t offset, std::span<std::uint8_t> out) {
    SelectAccess(Access::kEeprom);
    constexpr std::size_t kChunk = 64;
    for (std::size_t done = 0; done < out.size();) {
      const std::size_t n = std::min(kChunk, out.size() - done);
      for (std::size_t i = 0; i < n; ++i) {
        SetEeadr(offset + static_cast<std::uint32_t>(done + i));
        Command(kCore, Bsf(kEecon1, kRd));
        Command(kCore, MovfW(kEedata));
        Command(kCore, Movwf(kTablat));
        QueueRead(kShiftOutTablat);
      }
      const std::vector<bool> levels = bus_.Flush();
      for (std::size_t i = 0; i < n; ++i) out[done + i] = ByteAt(levels, i);
      done += n;
    }
  }

  void WriteEeprom(std::uint32_t offset, std::span<const std::uint8_t> data) {
    SelectAccess(Access::kEeprom);
    for (std::size_t i = 0; i < data.size(); ++i) {
      SetEeadr(offset + static_cast<std::uint32_t>(i));
      Command(kCore, Movlw(data[i]));
      Command(kCore, Movwf(kEedata));
      Command(kCore, Bsf(kEecon1, kWren));
      if (p_.eeprom_unlock) {
        Command(kCore, Movlw(0x55));
        Command(kCore, Movwf(kEecon2));
        Command(kCore, Movlw(0xAA));
        Command(kCore, Movwf(kEecon2));
      }
      Command(kCore, Bsf(kEecon1, kWr));
      bus_.Hold(p_.p11a_eeprom);
      WaitEepromWrite();
      bus_.Hold(p_.p10_discharge);
      Command(kCore, Bcf(kEecon1, kWren));
    }
  }

  void WaitEepromWrite() {
    for (int poll = 0; poll < kEepromPolls; ++poll) {
      Command(kCore, MovfW(kEecon1));
      Command(kCore, Movwf(kTablat));
      QueueRead(kShiftOutTablat);
      if (!(ByteAt(bus_.Flush(), 0) & (1 << kWr))) return;
    }
    // The write never finished: the cell is reported by the read-back, which the caller does.
  }

  const FourBitProtocol& p_;
  const Part& part_;
  Bus& bus_;
  EngineSettings settings_;
  std::optional<std::uint32_t> tblptr_;
  Access access_ = Access::kUnknown;
};

std::unique_ptr<Engine> MakeFourBitEngine(const Family& family, const Part& part, Bus& bus,
                                          const EngineSettings& settings) {
  return std::make_unique<FourBitEngine>(family, part, bus, settings);
}

// CONFIG5L holds a CPn bit per block and CONFIG5H the boot-block and EEPROM bits (CPB, CPD); a
// bit programmed to 0 protects. Same place in all three families (DS39576, DS39622, DS41398
// "configuration bits" tables; unverified).
bool FourBitCodeProtected(const Part& part, std::span<const std::uint8_t> config) {
  constexpr std::size_t kConfig5L = 8, kConfig5H = 9;
  if (config.size() <= kConfig5H || part.config.size() <= kConfig5H) return false;
  const auto clear = [&](std::size_t i) {
    return (config[i] & part.config[i].mask) != part.config[i].mask;
  };
  return clear(kConfig5L) || clear(kConfig5H);
}

// --- PIC18FXX2/XX8: DS39576 ---
// Write buffer: 8 bytes (DS39576 section 3.2 "Code memory programming", single-panel writes;
// unverified).
constexpr char kFxx2Document[] = "DS39576";
constexpr Part kFxx2Parts[] = {
    CataloguePart(kFxx2Document, "PIC18F452", 8),
    CataloguePart(kFxx2Document, "PIC18F252", 8),
    CataloguePart(kFxx2Document, "PIC18F458", 8),
    CataloguePart(kFxx2Document, "PIC18F258", 8),
};
// DS39576 Table 3-1 "Bulk erase": 0080h to 3C0004h erases the whole chip (unverified).
constexpr KeyWrite kFxx2Erase[] = {{0x3C0004, 0x0080}};
constexpr FourBitProtocol kFxx2Protocol{
    .p9_row_write = microseconds{1000},  // DS39576 Table 6-1 P9 TDLY5: 1 ms (unverified)
    .p9_config_write =
        microseconds{1000},  // DS39576 Table 6-1 P9 (configuration uses P9; unverified)
    .p10_discharge =
        microseconds{
            100},  // DS39576 Table 6-1 P10 TDLY6 (unverified: 5 or 100 us; the longer kept)
    .p11_bulk_erase = microseconds{5000},  // DS39576 Table 6-1 P11 TDLY7: 5 ms (unverified)
    .p11a_eeprom = microseconds{4000},  // DS39564 Table 22-? D122 TDEW: 4 ms typical (unverified)
    .p12_entry_hold = microseconds{2},  // DS39576 Table 6-1 P12 THLD2: 2 us (unverified)
    .p13_vdd_setup =
        microseconds{1},  // DS39576 Table 6-1 P13 TSET2: 100 ns, rounded up (unverified)
    .p15_pgm_setup = microseconds{2},  // DS39576 Table 6-1 P15 TSET3: 2 us (unverified)
    .p17_vdd_hold =
        microseconds{1},  // DS39576 Table 6-1 P17 THLD3: 100 ns, rounded up (unverified)
    .chip_erase = kFxx2Erase,
    .single_panel_select = true,  // DS39576 section 3.2: multi-panel parts (unverified)
    .wren_for_writes = false,
    .eeprom_unlock = true,  // DS39576 section 3.3 data EEPROM: 55h/AAh (unverified)
    .id_write_bytes = 8,
};

// --- PIC18F2XXX/4XXX: DS39622 ---
// Write buffers from DS39622 Table 3-? "write and erase buffer sizes": 32 bytes for the 32 KB
// parts, 64 for the PIC18F4620 (unverified).
constexpr char k2xxxDocument[] = "DS39622";
constexpr Part k2xxxParts[] = {
    CataloguePart(k2xxxDocument, "PIC18F2520", 32), CataloguePart(k2xxxDocument, "PIC18F4520", 32),
    CataloguePart(k2xxxDocument, "PIC18F2550", 32), CataloguePart(k2xxxDocument, "PIC18F4550", 32),
    CataloguePart(k2xxxDocument, "PIC18F4620", 64),
};
// DS39622 Table 3-2 "Bulk erase command sequences", chip erase (unverified).
constexpr KeyWrite k2xxxErase[] = {{0x3C0005, 0x3F3F}, {0x3C0004, 0x8F8F}};
constexpr FourBitProtocol k2xxxProtocol{
    .p9_row_write = microseconds{1000},     // DS39622 Table 5-1 P9 TDLY5: 1 ms (unverified)
    .p9_config_write = microseconds{5000},  // DS39622 Table 5-1 P9A TDLY5A: 5 ms (unverified)
    .p10_discharge = microseconds{100},     // DS39622 Table 5-1 P10 TDLY6: 100 us (unverified)
    .p11_bulk_erase = microseconds{5000},   // DS39622 Table 5-1 P11 TDLY7: 5 ms (unverified)
    .p11a_eeprom = microseconds{4000},      // DS39622 Table 5-1 P11A TDRWT: 4 ms (unverified)
    .p12_entry_hold = microseconds{2},      // DS39622 Table 5-1 P12 THLD2: 2 us (unverified)
    .p13_vdd_setup =
        microseconds{1},  // DS39622 Table 5-1 P13 TSET2: 100 ns, rounded up (unverified)
    .p15_pgm_setup = microseconds{2},  // DS39622 Table 5-1 P15 TSET3: 2 us (unverified)
    .p17_vdd_hold =
        microseconds{1},  // DS39622 Table 5-1 P17 THLD3: 100 ns, rounded up (unverified)
    .chip_erase = k2xxxErase,
    .single_panel_select = false,
    .wren_for_writes = true,  // DS39622 Table 3-5 step 1 "BSF EECON1, WREN" (unverified)
    .eeprom_unlock = false,
    .id_write_bytes = 8,
};

// --- PIC18(L)F2XK22/4XK22: DS41398 ---
// 64-byte write buffer: DS41412 section 7.0 "Flash program memory" (for the 32 and 64 KB parts).
// The LF parts have names too long for the revision area and are left out.
constexpr char kK22Document[] = "DS41398";
constexpr Part kK22Parts[] = {
    CataloguePart(kK22Document, "PIC18F45K22", 64),
    CataloguePart(kK22Document, "PIC18F25K22", 64),
    CataloguePart(kK22Document, "PIC18F46K22", 64),
    CataloguePart(kK22Document, "PIC18F26K22", 64),
};
// DS41398 Table 3-1 "Bulk erase command sequences", chip erase (unverified).
constexpr KeyWrite kK22Erase[] = {{0x3C0005, 0x0F0F}, {0x3C0004, 0x8F8F}};
constexpr FourBitProtocol kK22Protocol{
    .p9_row_write = microseconds{1000},     // DS41398 Table 6-1 P9 TDLY5: 1 ms (unverified)
    .p9_config_write = microseconds{5000},  // DS41398 Table 6-1 P9A TDLY5A: 5 ms (unverified)
    .p10_discharge = microseconds{200},     // DS41398 Table 6-1 P10 TDLY6: 200 us (unverified)
    .p11_bulk_erase = microseconds{15000},  // DS41398 Table 6-1 P11 TDLY7: 15 ms (unverified)
    .p11a_eeprom = microseconds{4000},      // DS41398 Table 6-1 P11A TDRWT: 4 ms (unverified)
    .p12_entry_hold = microseconds{2},      // DS41398 Table 6-1 P12 THLD2: 2 us (unverified)
    .p13_vdd_setup =
        microseconds{1},  // DS41398 Table 6-1 P13 TSET2: 100 ns, rounded up (unverified)
    .p15_pgm_setup = microseconds{2},  // DS41398 Table 6-1 P15 TSET3: 2 us (unverified)
    .p17_vdd_hold =
        microseconds{1},  // DS41398 Table 6-1 P17 THLD3: 100 ns, rounded up (unverified)
    .chip_erase = kK22Erase,
    .single_panel_select = false,
    .wren_for_writes = true,  // DS41398 Table 3-5 step 1 (unverified)
    .eeprom_unlock = false,
    .id_write_bytes = 8,
};

// P2 TPGC, the serial clock period: 100 ns at VDD = 5 V (DS39576, DS39622, DS41398 Table 6-1/5-1;
// unverified). Taking the whole period as the least step keeps each half of a clock at least as
// long as a full period is allowed to be.
constexpr std::chrono::nanoseconds kFourBitMinStep{100};

}  // namespace

const Family kFamilyFxx2{"PIC18FXX2/XX8", kFxx2Document,     kFxx2Parts,           true,
                         kFourBitMinStep, MakeFourBitEngine, FourBitCodeProtected, &kFxx2Protocol};
const Family kFamily2xxx4xxx{
    "PIC18F2XXX/4XXX", k2xxxDocument,     k2xxxParts,           true,
    kFourBitMinStep,   MakeFourBitEngine, FourBitCodeProtected, &k2xxxProtocol};
const Family kFamilyK22{
    "PIC18(L)F2XK22/4XK22", kK22Document,         kK22Parts,    true, kFourBitMinStep,
    MakeFourBitEngine,      FourBitCodeProtected, &kK22Protocol};

}  // namespace pic18icsp
