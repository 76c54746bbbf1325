#include "plugins/pic18icsp/model/four_bit_chip.h"

#include <algorithm>
#include <cstdio>

namespace pic18icsp::model {
namespace {

using std::chrono::microseconds;
using std::chrono::nanoseconds;

// The model's own copy of the documents' numbers. The programming specifications (DS39576,
// DS39622, DS41398) were not in the stored library; the values are those documents' as
// recalled, to be checked against them (see the plug-in's README).
constexpr std::array<std::uint8_t, 14> kXx2Mask = {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85,
                                                   0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr std::array<std::uint8_t, 14> kXx8Mask = {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x00, 0x85,
                                                   0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr std::array<std::uint8_t, 14> k4520Mask = {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x87, 0xC5,
                                                    0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr std::array<std::uint8_t, 14> k4520Erased = {0x00, 0x07, 0x1F, 0x1F, 0x00, 0x83, 0x85,
                                                      0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr std::array<std::uint8_t, 14> k2550Mask = {0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x87, 0xC5,
                                                    0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr std::array<std::uint8_t, 14> k2550Erased = {0x00, 0x05, 0x1F, 0x1F, 0x00, 0x83, 0x85,
                                                      0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr std::array<std::uint8_t, 14> k4550Mask = {0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x87, 0xE5,
                                                    0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr std::array<std::uint8_t, 14> kK22Mask = {0x00, 0xFF, 0x1F, 0x3F, 0x00, 0xBF, 0xC5,
                                                   0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr std::array<std::uint8_t, 14> kK22Erased = {0x00, 0x25, 0x1F, 0x3F, 0x00, 0xBF, 0x85,
                                                     0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};

ChipSpec Xx2(std::string name, std::uint16_t id, std::uint32_t bytes,
             const std::array<std::uint8_t, 14>& mask = kXx2Mask) {
  return ChipSpec{.name = std::move(name),
                  .device_id = id,
                  .program_bytes = bytes,
                  .eeprom_bytes = 256,
                  .write_buffer = 8,
                  .boot_bytes = 0x200,
                  .block_bytes = 0x2000,
                  .config_mask = mask,
                  .config_erased = mask,
                  .erase_3c0005 = std::nullopt,
                  .erase_3c0004 = 0x0080,
                  .needs_wren = false,
                  .needs_unlock = true,
                  .p9 = microseconds{1000},
                  .p9_config = microseconds{1000},
                  .p10 = microseconds{100},
                  .p11 = microseconds{5000},
                  .p11a = microseconds{4000},
                  .p12 = microseconds{2},
                  .p13 = nanoseconds{100},
                  .p15 = microseconds{2},
                  .min_half_clock = nanoseconds{40}};
}

ChipSpec F2xxx(std::string name, std::uint16_t id, std::uint32_t bytes, std::uint32_t eeprom,
               std::uint32_t buffer, const std::array<std::uint8_t, 14>& mask,
               const std::array<std::uint8_t, 14>& erased) {
  return ChipSpec{.name = std::move(name),
                  .device_id = id,
                  .program_bytes = bytes,
                  .eeprom_bytes = eeprom,
                  .write_buffer = buffer,
                  .boot_bytes = 0x800,
                  .block_bytes = bytes > 0x8000 ? 0x4000u : 0x2000u,
                  .config_mask = mask,
                  .config_erased = erased,
                  .erase_3c0005 = 0x3F3F,
                  .erase_3c0004 = 0x8F8F,
                  .needs_wren = true,
                  .needs_unlock = false,
                  .p9 = microseconds{1000},
                  .p9_config = microseconds{5000},
                  .p10 = microseconds{100},
                  .p11 = microseconds{5000},
                  .p11a = microseconds{4000},
                  .p12 = microseconds{2},
                  .p13 = nanoseconds{100},
                  .p15 = microseconds{2},
                  .min_half_clock = nanoseconds{40}};
}

ChipSpec K22(std::string name, std::uint16_t id, std::uint32_t bytes, std::uint32_t eeprom) {
  ChipSpec spec = F2xxx(std::move(name), id, bytes, eeprom, 64, kK22Mask, kK22Erased);
  spec.erase_3c0005 = 0x0F0F;
  spec.p10 = microseconds{200};
  spec.p11 = microseconds{15000};
  return spec;
}

std::vector<ChipSpec> Specs() {
  // Device IDs carry a revision in their low five bits, as a real chip's do.
  return {
      Xx2("PIC18F452", 0x0427, 0x8000),
      Xx2("PIC18F252", 0x0404, 0x8000),
      Xx2("PIC18F458", 0x0862, 0x8000, kXx8Mask),
      Xx2("PIC18F258", 0x0841, 0x8000, kXx8Mask),
      F2xxx("PIC18F2520", 0x1107, 0x8000, 256, 32, k4520Mask, k4520Erased),
      F2xxx("PIC18F4520", 0x1087, 0x8000, 256, 32, k4520Mask, k4520Erased),
      F2xxx("PIC18F2550", 0x1247, 0x8000, 256, 32, k2550Mask, k2550Erased),
      F2xxx("PIC18F4550", 0x1207, 0x8000, 256, 32, k4550Mask, k2550Erased),
      F2xxx("PIC18F4620", 0x0C07, 0x10000, 1024, 64, k4520Mask, k4520Erased),
      K22("PIC18F25K22", 0x5543, 0x8000, 256),
      K22("PIC18F45K22", 0x5503, 0x8000, 256),
      K22("PIC18F26K22", 0x5443, 0x10000, 1024),
      K22("PIC18F46K22", 0x5403, 0x10000, 1024),
  };
}

constexpr std::uint8_t kEecon1Rd = 0x01, kEecon1Wr = 0x02, kEecon1Wren = 0x04, kEecon1Cfgs = 0x40,
                       kEecon1Eepgd = 0x80;
constexpr std::uint8_t kLvpBit = 0x04;  // CONFIG4L
constexpr std::size_t kConfig4L = 6, kConfig5L = 8, kConfig5H = 9;

std::string Micro(SimTime t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f us", static_cast<double>(t.count()) / 1000.0);
  return text;
}

}  // namespace

std::optional<ChipSpec> FindChipSpec(std::string_view name) {
  for (ChipSpec& spec : Specs())
    if (spec.name == name) return spec;
  return std::nullopt;
}

FourBitChip::FourBitChip(ChipSpec spec)
    : program(spec.program_bytes, 0xFF), eeprom(spec.eeprom_bytes, 0xFF), spec_(std::move(spec)) {
  latch_.assign(spec_.write_buffer, 0xFF);
  EraseAll();
}

void FourBitChip::EraseAll() {
  std::ranges::fill(program, 0xFF);
  std::ranges::fill(eeprom, 0xFF);
  id.fill(0xFF);
  for (std::size_t i = 0; i < config.size(); ++i)
    config[i] = spec_.config_erased[i] & spec_.config_mask[i];
}

void FourBitChip::Fault(std::string what) {
  record_.faults.push_back(std::move(what));
}

std::uint8_t FourBitChip::Stuck(std::uint32_t address) const {
  auto it = stuck_.find(address);
  return it == stuck_.end() ? 0 : it->second;
}

void FourBitChip::PowerDown() {
  if (pulse_from_ || pending_ != Pending::kNone) Fault("power or MCLR/VPP dropped during a write");
  if (erase_from_) Fault("power or MCLR/VPP dropped during a bulk erase");
  if (eeprom_write_) Fault("power or MCLR/VPP dropped during a data EEPROM write");
  mode_ = false;
  driving_ = false;
  pending_ = Pending::kNone;
  pulse_from_.reset();
  quiet_until_.reset();
  erase_armed_ = false;
  erase_from_.reset();
  eeprom_write_.reset();
}

void FourBitChip::Drive(const Pins& pins, SimTime now) {
  // Work that has had its time completes; what is cut short fails where it is noticed.
  FinishEepromWrite(now);
  if (quiet_until_ && now >= *quiet_until_) quiet_until_.reset();
  if (erase_from_ && now - *erase_from_ >= spec_.p11 + spec_.p10) {
    EraseAll();
    erase_from_.reset();
    ++record_.erases;
    record_.required_waits += spec_.p11 + spec_.p10;
  }

  if (!pins.vdd) {
    if (mode_ || erase_from_ || eeprom_write_) PowerDown();
    vdd_since_.reset();
    pgm_since_.reset();
    pins_ = pins;
    return;
  }
  if (!vdd_since_) vdd_since_ = now;
  if (pins.pgm && !pgm_since_) pgm_since_ = now;
  if (!pins.pgm) pgm_since_.reset();

  if (pins.vpp && !pins_.vpp && !mode_) {
    const bool lv = pins.pgm;
    if (pins.pgc || pins.pgd) {
      Fault("MCLR/VPP rose while PGC or PGD was high");
    } else if (now - *vdd_since_ < spec_.p13) {
      Fault("MCLR/VPP rose " + Micro(now - *vdd_since_) + " after VDD");
    } else if (lv && !(config[kConfig4L] & kLvpBit)) {
      Fault("low-voltage entry with the LVP bit off");
    } else if (lv && now - *pgm_since_ < spec_.p15) {
      Fault("MCLR/VPP rose " + Micro(now - *pgm_since_) + " after PGM");
    } else {
      mode_ = true;
      entered_at_ = now;
      last_edge_ = now;
      bit_ = 0;
      command_ = 0;
      operand_ = 0;
      out_byte_.reset();
      tblptr_ = 0;
      eecon1_ = 0;
      unlock_ = 0;
      ++record_.entries;
      record_.required_waits += spec_.p13 + spec_.p12 + (lv ? spec_.p15 : SimTime{0});
    }
  } else if (mode_ && (!pins.vpp || (pgm_since_ == std::nullopt && pins_.pgm))) {
    // MCLR/VPP down, or PGM down in low-voltage mode: programming mode ends.
    PowerDown();
  }

  if (mode_ && pins.pgc != pins_.pgc) {
    if (now - last_edge_ < spec_.min_half_clock)
      Fault("PGC changed " + Micro(now - last_edge_) + " after its last edge");
    last_edge_ = now;
    if (pins.pgc) {
      RisingEdge(now);
    } else {
      FallingEdge(DataLine(pins, Output(now)), now);
    }
  }
  pins_ = pins;
}

std::optional<bool> FourBitChip::Output(SimTime) const {
  if (mode_ && driving_) return out_level_;
  return std::nullopt;
}

void FourBitChip::RisingEdge(SimTime now) {
  if (now - entered_at_ < spec_.p12) {
    Fault("PGC rose " + Micro(now - entered_at_) + " after MCLR/VPP");
    mode_ = false;
    return;
  }
  if (quiet_until_) {
    Fault("PGC rose during the discharge time after a write; the write is lost");
    quiet_until_.reset();
    pending_ = Pending::kNone;
  }
  if (erase_from_) {
    Fault("PGC rose " + Micro(now - *erase_from_) + " into a bulk erase; the erase is lost");
    erase_from_.reset();
  }
  ++record_.clocks;
  if (bit_ == 3 && command_ == 0 && pending_ != Pending::kNone) pulse_from_ = now;
  if (out_byte_ && bit_ >= 12) {
    driving_ = true;
    out_level_ = (*out_byte_ >> (bit_ - 12)) & 1;
  }
}

void FourBitChip::FallingEdge(bool data, SimTime now) {
  if (bit_ < 4) {
    command_ |= static_cast<std::uint8_t>(data << bit_);
  } else {
    operand_ |= static_cast<std::uint16_t>(data << (bit_ - 4));
  }
  if (bit_ == 3) CommandDecoded(now);
  if (++bit_ == 20) {
    OperandDone(now);
    bit_ = 0;
    command_ = 0;
    operand_ = 0;
    out_byte_.reset();
    driving_ = false;
  }
}

void FourBitChip::CommandDecoded(SimTime now) {
  if (pending_ != Pending::kNone) {
    // Only a NOP whose fourth clock stays high long enough programs what was started.
    const bool is_config = pending_ == Pending::kConfig;
    const SimTime needed = is_config ? spec_.p9_config : spec_.p9;
    if (command_ != 0 || !pulse_from_) {
      Fault("a write was started but not followed by the programming NOP");
    } else if (now - *pulse_from_ < needed) {
      Fault("a write was given " + Micro(now - *pulse_from_) + ", less than " + Micro(needed));
    } else if (!(eecon1_ & kEecon1Eepgd) || (is_config != !!(eecon1_ & kEecon1Cfgs))) {
      Fault("a write with EECON1 selecting another memory");
    } else if (spec_.needs_wren && !(eecon1_ & kEecon1Wren)) {
      Fault("a write with EECON1.WREN clear");
    } else {
      if (is_config) {
        const std::uint32_t i = pending_address_ - 0x300000;
        config[i] = (pending_byte_ | Stuck(pending_address_)) & spec_.config_mask[i];
        ++record_.config_writes;
      } else if (pending_ == Pending::kIdRow) {
        for (std::uint32_t i = 0; i < id.size(); ++i) id[i] &= id_latch_[i];
        ++record_.row_writes;
      } else {
        ProgramRow(pending_address_, spec_.write_buffer, latch_.data());
        ++record_.row_writes;
      }
      record_.required_waits += needed + spec_.p10;
      quiet_until_ = now + spec_.p10;
    }
    pending_ = Pending::kNone;
    pulse_from_.reset();
    std::ranges::fill(latch_, 0xFF);
    id_latch_.fill(0xFF);
    return;
  }
  switch (command_) {
    case 0x2:
      out_byte_ = tablat_;
      break;
    case 0x8:
      out_byte_ = tablat_ = TableRead(tblptr_);
      break;
    case 0x9:
      out_byte_ = tablat_ = TableRead(tblptr_++);
      break;
    case 0xA:
      out_byte_ = tablat_ = TableRead(tblptr_--);
      break;
    case 0xB:
      out_byte_ = tablat_ = TableRead(++tblptr_);
      break;
    case 0x0:
    case 0xC:
    case 0xD:
    case 0xE:
    case 0xF:
      break;
    default:
      Fault("unknown 4-bit command " + std::to_string(command_));
  }
  tblptr_ &= 0x3FFFFF;
}

void FourBitChip::ProgramRow(std::uint32_t base, std::uint32_t size, const std::uint8_t* latch) {
  for (std::uint32_t i = 0; i < size; ++i) {
    const std::uint32_t a = base + i;
    if (a >= program.size() || Protected(a)) continue;
    program[a] &= static_cast<std::uint8_t>(latch[i] | Stuck(a));
  }
}

void FourBitChip::OperandDone(SimTime now) {
  switch (command_) {
    case 0x0:
      if (erase_armed_ && operand_ == 0) {
        erase_armed_ = false;
        erase_from_ = now;
      } else {
        Execute(operand_, now);
      }
      break;
    case 0xC:
      TableWrite(operand_, false, false);
      break;
    case 0xD:
      TableWrite(operand_, true, false);
      break;
    case 0xE:
      TableWrite(operand_, true, true);
      break;
    case 0xF:
      TableWrite(operand_, false, true);
      break;
    default:
      break;
  }
}

void FourBitChip::TableWrite(std::uint16_t operand, bool increment, bool start) {
  const auto lo = static_cast<std::uint8_t>(operand), hi = static_cast<std::uint8_t>(operand >> 8);
  const std::uint32_t a = tblptr_;
  const std::uint8_t byte = (a & 1) ? hi : lo;
  if (a == 0x3C0005) {
    erase_3c0005_ = byte;
  } else if (a == 0x3C0004) {
    erase_3c0004_ = byte;
    const bool first_ok =
        !spec_.erase_3c0005 || erase_3c0005_ == static_cast<std::uint8_t>(*spec_.erase_3c0005 >> 8);
    erase_armed_ = first_ok && erase_3c0004_ == static_cast<std::uint8_t>(spec_.erase_3c0004);
    if (!erase_armed_) Fault("an erase key the part does not know");
  } else if (a >= 0x300000 && a < 0x300000 + config.size()) {
    if (start) {
      pending_ = Pending::kConfig;
      pending_address_ = a;
      pending_byte_ = byte;
    }
  } else if (a >= 0x200000 && a < 0x200008) {
    const std::uint32_t i = (a - 0x200000) & ~1u;
    id_latch_[i] = lo;
    id_latch_[i + 1] = hi;
    if (start) pending_ = Pending::kIdRow;
  } else if (a < spec_.program_bytes) {
    const std::uint32_t i = (a % spec_.write_buffer) & ~1u;
    latch_[i] = lo;
    latch_[i + 1] = hi;
    if (start) {
      pending_ = Pending::kRow;
      pending_address_ = a - a % spec_.write_buffer;
    }
  } else if (a != 0x3C0006) {
    Fault("a table write to an address the part lacks");
  }
  if (increment) tblptr_ = (tblptr_ + 2) & 0x3FFFFF;
}

bool FourBitChip::Protected(std::uint32_t address) const {
  if (address < spec_.boot_bytes) return !(config[kConfig5H] & 0x40);  // CPB
  return !(config[kConfig5L] & (1u << (address / spec_.block_bytes)));
}

std::uint8_t FourBitChip::TableRead(std::uint32_t a) const {
  // Code-protected memory reads as zeros.
  if (a < spec_.program_bytes) return Protected(a) ? 0 : program[a];
  if (a >= 0x200000 && a < 0x200008) return id[a - 0x200000];
  if (a >= 0x300000 && a < 0x300000 + config.size()) return config[a - 0x300000];
  if (a == 0x3FFFFE) return static_cast<std::uint8_t>(spec_.device_id);
  if (a == 0x3FFFFF) return static_cast<std::uint8_t>(spec_.device_id >> 8);
  return 0;
}

void FourBitChip::Execute(std::uint16_t instruction, SimTime now) {
  const auto f = static_cast<std::uint8_t>(instruction);
  const bool access_bank = !(instruction & 0x0100);
  switch (instruction >> 12) {
    case 0x0:
      if (instruction == 0) return;  // NOP
      if ((instruction >> 8) == 0x0E) {
        w_ = f;  // MOVLW
        return;
      }
      break;
    case 0x5:
      if ((instruction >> 8) == 0x50) {
        w_ = Sfr(f, now);  // MOVF f, W, ACCESS
        return;
      }
      break;
    case 0x6:
      if ((instruction >> 8) == 0x6E) {
        SetSfr(f, w_, now);  // MOVWF f, ACCESS
        return;
      }
      break;
    case 0x8:
    case 0x9:
      if (access_bank) {
        const auto bit = static_cast<std::uint8_t>(1u << ((instruction >> 9) & 7));
        const std::uint8_t value = Sfr(f, now);
        SetSfr(f, (instruction >> 12) == 0x8 ? value | bit : value & ~bit, now);  // BSF, BCF
        return;
      }
      break;
    default:
      break;
  }
  char text[64];
  std::snprintf(text, sizeof text, "core instruction %04X is not one the sequences use",
                instruction);
  Fault(text);
}

std::uint8_t FourBitChip::Sfr(std::uint8_t address, SimTime now) {
  switch (address) {
    case 0xF5:
      return tablat_;
    case 0xF6:
      return static_cast<std::uint8_t>(tblptr_);
    case 0xF7:
      return static_cast<std::uint8_t>(tblptr_ >> 8);
    case 0xF8:
      return static_cast<std::uint8_t>(tblptr_ >> 16);
    case 0xA6:
      FinishEepromWrite(now);
      return eecon1_;
    case 0xA7:
      return 0;
    case 0xA8:
      return eedata_;
    case 0xA9:
      return eeadr_;
    case 0xAA:
      return eeadrh_;
    default:
      Fault("a read of a register the sequences do not use");
      return 0;
  }
}

void FourBitChip::SetSfr(std::uint8_t address, std::uint8_t value, SimTime now) {
  switch (address) {
    case 0xF5:
      tablat_ = value;
      return;
    case 0xF6:
      tblptr_ = (tblptr_ & 0x3FFF00) | value;
      return;
    case 0xF7:
      tblptr_ = (tblptr_ & 0x3F00FF) | value << 8;
      return;
    case 0xF8:
      tblptr_ = (tblptr_ & 0x00FFFF) | (value & 0x3Fu) << 16;
      return;
    case 0xA7:
      unlock_ = value == 0x55 ? 1 : (value == 0xAA && unlock_ == 1) ? 2 : 0;
      return;
    case 0xA8:
      eedata_ = value;
      return;
    case 0xA9:
      eeadr_ = value;
      return;
    case 0xAA:
      eeadrh_ = value;
      return;
    case 0xA6:
      break;
    default:
      Fault("a write to a register the sequences do not use");
      return;
  }
  // EECON1: RD and WR start their operations; software cannot clear WR.
  const bool eeprom_selected = !(value & (kEecon1Eepgd | kEecon1Cfgs));
  const std::uint32_t ee_address =
      (eeadrh_ << 8 | eeadr_) % std::max<std::uint32_t>(1, spec_.eeprom_bytes);
  if ((value & kEecon1Rd) && eeprom_selected)
    eedata_ = (config[kConfig5H] & 0x80) ? eeprom[ee_address] : 0;  // CPD
  const bool start_write = (value & kEecon1Wr) && !(eecon1_ & kEecon1Wr);
  eecon1_ = static_cast<std::uint8_t>((value & ~kEecon1Rd & ~kEecon1Wr) | (eecon1_ & kEecon1Wr));
  if (!start_write) return;
  if (!eeprom_selected) {
    Fault("EECON1.WR set with program memory selected");
  } else if (!(value & kEecon1Wren)) {
    Fault("a data EEPROM write with EECON1.WREN clear");
  } else if (spec_.needs_unlock && unlock_ != 2) {
    Fault("a data EEPROM write without 55h, AAh to EECON2");
  } else {
    eeprom_write_ = EepromWrite{ee_address, eedata_, now + spec_.p11a};
    eecon1_ |= kEecon1Wr;
  }
  unlock_ = 0;
}

void FourBitChip::FinishEepromWrite(SimTime now) {
  if (!eeprom_write_ || now < eeprom_write_->done) return;
  const std::uint32_t a = eeprom_write_->address;
  eeprom[a] = static_cast<std::uint8_t>(eeprom_write_->value | Stuck(0xF00000 + a));
  eeprom_write_.reset();
  eecon1_ &= static_cast<std::uint8_t>(~kEecon1Wr);
  ++record_.eeprom_writes;
  record_.required_waits += spec_.p11a + spec_.p10;  // the write, then PGC low for P10
}

}  // namespace pic18icsp::model
