// Sources (the documents of the plug-in's 8-bit family data, read again for this model): the
// PIC18-Q43 and -Q83/84 programming specifications §3.1.3 (8-bit commands, 24-bit payloads with
// Start, Pad and Stop bits, MSb first), the Q20's §3.1.3.2 (the chip drives PGD from the first to
// the 24th falling payload edge; code-protected memory reads as 0), the Q84's §3.1.3.3
// (increments of 2 in program memory, of 1 in configuration and EEPROM), §3.1.3.5 (bulk erase
// regions; a protected part erases everything on a configuration erase) and §3.1.3.6 (page erase
// for program memory and user IDs only, ignored on a protected part), the Q24's §3.1.3.1 and the
// Q41's §3.3 (Program Data does nothing to protected memory; user IDs and configuration stay
// readable and writable), the memory maps (unimplemented addresses read 0), the
// data sheets' device and revision IDs and code-protection bits (Q10: CONFIG5 at 30 0008h, CP bit 0
// and CPD bit 1, PIC18F27/47Q10 data sheet §4.7.5; Q43 and Q84: CONFIG10 at 30 0009h, CP bit 0 for
// program memory and EEPROM, their data sheets' §8.5.10). The minimum times are NOT FOUND in the
// readable copies of the electrical tables; the model holds the safe figures the plug-in documents
// beside its own.
#include "plugins/pic18icsp/model/eight_bit_chip.h"

#include <algorithm>

namespace pic18icsp::model {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr SimTime kEntrySetup{100};                // TENTS
constexpr SimTime kCommandDelay{2000};             // TDLY
constexpr SimTime kWordWrite = microseconds(100);  // TPINT, program memory and user IDs
constexpr SimTime kByteWrite = milliseconds(11);   // TPINT, configuration and EEPROM
constexpr SimTime kBulkErase = milliseconds(25);   // TERAB
constexpr SimTime kPageErase = milliseconds(11);   // TERAS

constexpr std::uint32_t kKey = 0x4D434850;  // "MCHP", clocked in MSb first
constexpr std::uint32_t kUserIds = 0x200000, kConfig = 0x300000;
constexpr std::uint32_t kRevision = 0x3FFFFC, kDevice = 0x3FFFFE;

// The command set as this model understands it: code, whether a payload follows.
enum : std::uint8_t {
  kLoadPc = 0x80,
  kBulk = 0x18,
  kPage = 0xF0,
  kRead = 0xFC,  // bit 1 set: increment after
  kIncrement = 0xF8,
  kProgram = 0xC0,  // bit 5 set: increment after
};
bool HasPayload(std::uint8_t c) {
  return c == kLoadPc || c == kBulk || (c & ~0x02) == kRead || (c & ~0x20) == kProgram;
}

}  // namespace

EightBitSpec EightBitSpecOf(std::string_view family, std::string name, std::uint16_t id,
                            std::uint32_t program_bytes) {
  // User IDs, configuration bytes, EEPROM base and size, the code-protection byte and bits, per
  // family; a revision for each. User IDs: 128 words on the Q10 (PIC18F27/47Q10 data sheet,
  // Program Memory Map), 32 words (20 0000h-20 003Fh) on the Q43 and Q84 (their data sheets §8.3).
  if (family == "Q10")
    return {std::move(name), id, 0xA002, program_bytes, 256, 12, 0x310000, 1024, 8, 0x01, 0x02};
  if (family == "Q84")
    return {std::move(name), id, 0xA000, program_bytes, 64, 35, 0x380000, 1024, 9, 0x01, 0x01};
  return {std::move(name), id, 0xA041, program_bytes, 64, 10, 0x380000, 1024, 9, 0x01, 0x01};
}

std::optional<EightBitSpec> FindEightBitSpec(std::string_view name) {
  struct Row {
    std::string_view name, family;
    std::uint16_t id;
    std::uint32_t program;
  };
  static constexpr Row kRows[] = {
      {"PIC18F26Q10", "Q10", 0x7180, 65536}, {"PIC18F47Q10", "Q10", 0x70E0, 131072},
      {"PIC18F45Q43", "Q43", 0x73E0, 32768}, {"PIC18F26Q43", "Q43", 0x7420, 65536},
      {"PIC18F46Q43", "Q43", 0x7440, 65536}, {"PIC18F26Q84", "Q84", 0xA300, 65536},
      {"PIC18F46Q84", "Q84", 0xA301, 65536},
  };
  for (const auto& row : kRows)
    if (row.name == name)
      return EightBitSpecOf(row.family, std::string(row.name), row.id, row.program);
  return std::nullopt;
}

EightBitChip::EightBitChip(EightBitSpec spec)
    : program(spec.program_bytes, 0xFF),
      user_id(spec.user_id_bytes, 0xFF),
      config(spec.config_bytes, 0xFF),
      eeprom(spec.eeprom_bytes, 0xFF),
      spec_(std::move(spec)) {}

std::optional<bool> EightBitChip::Output(SimTime) const {
  return driving_;
}

void EightBitChip::Drive(const Pins& pins, SimTime now) {
  const Pins before = pins_;
  pins_ = pins;
  if (pending_ && now >= pending_->done) Settle(false);

  if (!pins.vdd) {
    if (pending_) Settle(true);
    mode_ = Mode::kOff;
    driving_.reset();
    return;
  }
  if (mode_ == Mode::kOff) {
    mode_ = Mode::kIdle;
    quiet_since_ = now;
    key_ = 0;
  }
  if (before.pgc || before.pgd) quiet_since_ = now;

  const bool vpp_rose = pins.vpp && !before.vpp, vpp_fell = !pins.vpp && before.vpp;
  if ((mode_ == Mode::kHighVoltage && vpp_fell) || (mode_ == Mode::kLowVoltage && vpp_rose) ||
      (mode_ == Mode::kBroken && (vpp_rose || vpp_fell))) {
    if (pending_) Settle(now < pending_->done);
    mode_ = Mode::kIdle;
    driving_.reset();
  }
  if (mode_ == Mode::kIdle && vpp_rose) {
    // High-voltage entry: PGC and PGD low for TENTS before MCLR/VPP rises.
    if (!pins.pgc && !pins.pgd && now - quiet_since_ >= kEntrySetup) {
      mode_ = Mode::kHighVoltage;
      entered_ = now;
      ++record_.entries;
      bits_ = 0;
      payload_for_.reset();
      too_early_ = await_delay_ = false;
    } else {
      ++record_.misframed;
    }
    return;
  }
  if (mode_ == Mode::kIdle && vpp_fell) key_ = 0;

  if (pins.pgc && !before.pgc) Rise(now);
  if (!pins.pgc && before.pgc) Fall(pins.pgd, now);
}

void EightBitChip::Rise(SimTime now) {
  if (!programming()) return;
  if (now - entered_ < entry_hold) {
    ++record_.misframed;
    mode_ = Mode::kBroken;
    return;
  }
  if (pending_) Settle(now < pending_->done);
  // The first clock after a command waits TDLY; a frame that starts sooner is not understood.
  if (await_delay_) {
    too_early_ = now - last_fall_ < kCommandDelay;
    await_delay_ = false;
  }
  if (out_field_ && bits_ >= 1) driving_ = (*out_field_ >> (23 - bits_) & 1) != 0;
}

void EightBitChip::Fall(bool bit, SimTime now) {
  last_fall_ = now;
  if (mode_ == Mode::kIdle && !pins_.vpp) {
    // Low-voltage entry: MCLR low, the key shifted in MSb first on the falling edges.
    key_ = key_ << 1 | bit;
    if (key_ == kKey && lvp_enabled) {
      mode_ = Mode::kLowVoltage;
      entered_ = now;
      ++record_.entries;
      bits_ = 0;
      payload_for_.reset();
      too_early_ = await_delay_ = false;
    }
    return;
  }
  if (!programming()) return;
  shift_ = shift_ << 1 | bit;
  ++bits_;
  if (out_field_ && bits_ == 1) driving_ = (*out_field_ >> 23 & 1) != 0;
  if (!payload_for_ && bits_ == 8) {
    Decode(static_cast<std::uint8_t>(shift_));
  } else if (payload_for_ && bits_ == 24) {
    const auto command = *payload_for_;
    payload_for_.reset();
    out_field_.reset();
    driving_.reset();
    bits_ = 0;
    if (too_early_)
      ++record_.misframed;
    else
      Execute(command, shift_ & 0xFFFFFF, now);
    too_early_ = false;
  }
}

void EightBitChip::Decode(std::uint8_t command) {
  record_.commands.push_back(command);
  bits_ = 0;
  shift_ = 0;
  const bool early = too_early_;
  too_early_ = false;
  await_delay_ = true;
  if (early) {
    ++record_.misframed;
    return;
  }
  if (!HasPayload(command)) return Execute(command, 0, last_fall_);
  payload_for_ = command;
  // A read prepares its field now; the chip drives it from the first falling payload edge.
  if ((command & ~0x02) == kRead) out_field_ = (Read(pc_) & 0x3FFFFF) << 1;
}

void EightBitChip::Execute(std::uint8_t command, std::uint32_t field, SimTime now) {
  const std::uint32_t value = field >> 1 & 0x3FFFFF;
  const std::uint32_t step = WordRegion(pc_) ? 2 : 1;
  if (command == kLoadPc) {
    pc_ = value;
  } else if (command == kIncrement) {
    pc_ += step;
  } else if ((command & ~0x02) == kRead) {
    if (command & 0x02) pc_ += step;
  } else if (command == kBulk) {
    pending_ = Pending{command, pc_, value & 0xF, now + kBulkErase};
  } else if (command == kPage) {
    pending_ = Pending{command, pc_, 0, now + kPageErase};
  } else if ((command & ~0x20) == kProgram) {
    const bool word = WordRegion(pc_);
    pending_ = Pending{command, pc_, word ? value & 0xFFFF : value & 0xFF,
                       now + (word ? kWordWrite : kByteWrite)};
    if (command & 0x20) pc_ += step;
  }
  // Any other code is not a command of this set: nothing happens.
}

void EightBitChip::Settle(bool cut) {
  const Pending p = *pending_;
  pending_.reset();
  if (cut) {
    ++record_.cut_short;
    return;
  }
  if (p.command == kBulk) {
    ++record_.erases;
    const bool everything = (program_protected() || eeprom_protected()) && (p.value & 0x8);
    if (everything || (p.value & 0x1)) std::ranges::fill(eeprom, 0xFF);
    if (everything || (p.value & 0x2)) std::ranges::fill(program, 0xFF);
    if (everything || (p.value & 0x4)) std::ranges::fill(user_id, 0xFF);
    if (everything || (p.value & 0x8)) std::ranges::fill(config, 0xFF);  // protection lifted
    return;
  }
  if (p.command == kPage) {
    ++record_.erases;
    if (p.pc < spec_.program_bytes && !program_protected()) {
      const auto page = p.pc & ~0xFFu;
      std::fill_n(program.begin() + page, std::min<std::uint32_t>(256, spec_.program_bytes - page),
                  0xFF);
    } else if (p.pc >= kUserIds && p.pc < kUserIds + spec_.user_id_bytes) {
      std::ranges::fill(user_id, 0xFF);
    }
    return;
  }
  // Program Data: flash cells only go from 1 to 0; EEPROM bytes are replaced.
  const bool word = WordRegion(p.pc);
  std::uint8_t* low = Byte(word ? p.pc & ~1u : p.pc);
  if (!low) return;
  const bool in_eeprom = p.pc >= spec_.eeprom_base && p.pc < spec_.eeprom_base + spec_.eeprom_bytes;
  if (p.pc < spec_.program_bytes && (program_protected() || failing_word == (p.pc & ~1u))) return;
  if (in_eeprom && eeprom_protected()) return;
  ++record_.writes;
  if (in_eeprom) {
    *low = static_cast<std::uint8_t>(p.value);
  } else if (word) {
    low[0] &= static_cast<std::uint8_t>(p.value);
    low[1] &= static_cast<std::uint8_t>(p.value >> 8);
  } else {
    *low &= static_cast<std::uint8_t>(p.value);
  }
}

bool EightBitChip::WordRegion(std::uint32_t a) const {
  return !(a >= kConfig && a < kConfig + spec_.config_bytes) &&
         !(a >= spec_.eeprom_base && a < spec_.eeprom_base + spec_.eeprom_bytes);
}

std::uint8_t* EightBitChip::Byte(std::uint32_t a) {
  if (a < spec_.program_bytes) return &program[a];
  if (a >= kUserIds && a < kUserIds + spec_.user_id_bytes) return &user_id[a - kUserIds];
  if (a >= kConfig && a < kConfig + spec_.config_bytes) return &config[a - kConfig];
  if (a >= spec_.eeprom_base && a < spec_.eeprom_base + spec_.eeprom_bytes)
    return &eeprom[a - spec_.eeprom_base];
  return nullptr;
}

std::uint32_t EightBitChip::Read(std::uint32_t a) const {
  if (a == kRevision) return spec_.revision_id;
  if (a == kDevice) return spec_.device_id;
  auto* self = const_cast<EightBitChip*>(this);
  if (!WordRegion(a)) {
    if (a >= spec_.eeprom_base && eeprom_protected()) return 0;
    const auto* byte = self->Byte(a);
    return byte ? *byte : 0;
  }
  const std::uint32_t even = a & ~1u;
  if (even < spec_.program_bytes && program_protected()) return 0;
  const auto* low = self->Byte(even);
  return low ? static_cast<std::uint32_t>(low[1]) << 8 | low[0] : 0;
}

}  // namespace pic18icsp::model
