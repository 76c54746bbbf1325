// Sources (the same documents as the plug-in's family data, read again for this model):
// the PIC18-Q43 and -Q84 programming specifications §3.1.3 (8-bit commands, 24-bit payloads with
// Start, Pad and Stop bits, MSb first, the chip's data output from the first to the 24th falling
// payload edge), the Q84's §3.1.3.3 (increments of 2 in program memory, 1 in configuration and
// EEPROM), the Q24's §3.1.3.5 (bulk erase regions; a code-protected part erases everything on a
// configuration erase), the Q20's §3.1.3.2 (protected memory reads as 0), the memory maps
// (unimplemented addresses read as 0). The minimum times are NOT FOUND in the readable copies of
// the electrical tables; the model holds the same safe figures the plug-in documents.
#include "tests/pic18icsp8/chip8.h"

#include <algorithm>

namespace model8 {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr nanoseconds kEntrySetup{100};                // TENTS
constexpr nanoseconds kEntryHold = microseconds(250);  // TENTH
constexpr nanoseconds kCommandDelay{2000};             // TDLY
constexpr nanoseconds kWordWrite = microseconds(100);  // TPINT, program memory
constexpr nanoseconds kByteWrite = milliseconds(11);   // TPINT, configuration and EEPROM
constexpr nanoseconds kBulkErase = milliseconds(25);   // TERAB
constexpr nanoseconds kPageErase = milliseconds(11);   // TERAS

constexpr std::uint32_t kKey = 0x4D434850;  // "MCHP"
constexpr std::uint32_t kUserIds = 0x200000, kConfig = 0x300000;
constexpr std::uint32_t kRevision = 0x3FFFFC, kDevice = 0x3FFFFE;

bool HasPayload(std::uint8_t c) {
  return c == 0x80 || c == 0x18 || c == 0xFC || c == 0xFE || c == 0xC0 || c == 0xE0;
}
bool IsRead(std::uint8_t c) {
  return c == 0xFC || c == 0xFE;
}

}  // namespace

Spec Q43(std::string name, std::uint16_t id, std::uint32_t flash_bytes) {
  return {std::move(name), id, 0xA041, flash_bytes, 64, 10, 0x380000, 1024};
}
Spec Q84(std::string name, std::uint16_t id, std::uint32_t flash_bytes) {
  return {std::move(name), id, 0xA000, flash_bytes, 32, 35, 0x380000, 1024};
}
Spec Q10(std::string name, std::uint16_t id, std::uint32_t flash_bytes, std::uint32_t eeprom) {
  return {std::move(name), id, 0xA002, flash_bytes, 256, 12, 0x310000, eeprom};
}

Chip::Chip(Spec s, Wires wires)
    : spec(std::move(s)),
      flash(spec.flash_bytes, 0xFF),
      user_id(spec.user_id_bytes, 0xFF),
      config(spec.config_bytes, 0xFF),
      eeprom(spec.eeprom_bytes, 0xFF),
      wires_(wires) {}

std::uint32_t Chip::Pins() {
  std::uint32_t pins = pins_ & ~wires_.from_chip;
  // The programmer drives its data bit through a resistor; the chip, when it drives, wins.
  const bool level = driving_ ? *driving_ : (pins_ & wires_.to_chip) != 0;
  return level ? pins | wires_.from_chip : pins;
}

void Chip::Pass(nanoseconds time) {
  now_ += time;
  if (pending_ && now_ >= pending_->done) Settle(false);
}

void Chip::Set(std::uint32_t pins) {
  const auto before = pins_;
  pins_ = pins;
  const auto high = [&](std::uint32_t wire, std::uint32_t word) { return (word & wire) != 0; };
  const bool vdd = high(wires_.vdd, pins), vpp = high(wires_.vpp, pins);
  const bool clock = high(wires_.clock, pins), data = high(wires_.to_chip, pins);

  if (!vdd) {
    if (pending_) Settle(true);
    mode_ = Mode::kOff;
    driving_.reset();
    return;
  }
  if (mode_ == Mode::kOff) {
    mode_ = Mode::kIdle;
    quiet_since_ = now_;
    key_ = 0;
  }
  const bool was_quiet = !high(wires_.clock, before) && !high(wires_.to_chip, before);
  if (!was_quiet) quiet_since_ = now_;

  const bool vpp_rose = vpp && !high(wires_.vpp, before);
  const bool vpp_fell = !vpp && high(wires_.vpp, before);
  if (mode_ == Mode::kHighVoltage && vpp_fell) mode_ = Mode::kIdle;
  if (mode_ == Mode::kLowVoltage && vpp_rose) mode_ = Mode::kIdle;
  if (mode_ == Mode::kBroken && (vpp_rose || vpp_fell)) mode_ = Mode::kIdle;
  if (mode_ == Mode::kIdle && vpp_rose) {
    // High-voltage entry: clock and data low for TENTS before MCLR/VPP rises.
    if (!clock && !data && now_ - quiet_since_ >= kEntrySetup) {
      mode_ = Mode::kHighVoltage;
      entered_ = now_;
      ++entries;
    } else {
      ++misframed;
    }
    bits_ = 0;
    payload_for_.reset();
    too_early_ = await_delay_ = false;
    return;
  }
  if (mode_ == Mode::kIdle && vpp_fell) key_ = 0;

  const bool rose = clock && !high(wires_.clock, before);
  const bool fell = !clock && high(wires_.clock, before);
  if (rose) Rise();
  if (fell) Fall(data);
}

void Chip::Rise() {
  if (mode_ == Mode::kIdle || mode_ == Mode::kBroken || mode_ == Mode::kOff) return;
  if (now_ - entered_ < kEntryHold) {
    ++misframed;
    mode_ = Mode::kBroken;
    return;
  }
  if (pending_) Settle(now_ < pending_->done);
  // The first clock after a command waits TDLY; a frame that starts sooner is not understood.
  if (await_delay_) {
    too_early_ = now_ - last_fall_ < kCommandDelay;
    await_delay_ = false;
  }
  if (out_field_ && bits_ >= 1) driving_ = (*out_field_ >> (23 - bits_)) & 1;
}

void Chip::Fall(bool bit) {
  last_fall_ = now_;
  if (mode_ == Mode::kIdle && !(pins_ & wires_.vpp)) {
    // Low-voltage entry: MCLR low, the key shifted in MSb first on the falling edges.
    key_ = key_ << 1 | bit;
    if (key_ == kKey && lvp_enabled) {
      mode_ = Mode::kLowVoltage;
      entered_ = now_;
      ++entries;
      bits_ = 0;
      payload_for_.reset();
      too_early_ = await_delay_ = false;
    }
    return;
  }
  if (mode_ != Mode::kHighVoltage && mode_ != Mode::kLowVoltage) return;
  shift_ = shift_ << 1 | bit;
  ++bits_;
  if (out_field_ && bits_ == 1) driving_ = (*out_field_ >> 23) & 1;
  if (!payload_for_ && bits_ == 8) {
    Decode(static_cast<std::uint8_t>(shift_ & 0xFF));
  } else if (payload_for_ && bits_ == 24) {
    const auto command = *payload_for_;
    payload_for_.reset();
    out_field_.reset();
    driving_.reset();
    bits_ = 0;
    if (too_early_)
      ++misframed;
    else
      Execute(command, shift_ & 0xFFFFFF);
    too_early_ = false;
  }
}

void Chip::Decode(std::uint8_t command) {
  commands.push_back(command);
  bits_ = 0;
  shift_ = 0;
  const bool early = too_early_;
  too_early_ = false;
  await_delay_ = true;
  if (early) {
    ++misframed;
    return;
  }
  if (HasPayload(command)) {
    payload_for_ = command;
    // Reads prepare their field now; the chip drives it from the first falling payload edge.
    if (IsRead(command)) {
      const auto address = pc_;
      const auto value = Read(address);
      out_field_ = (value & 0x3FFFFF) << 1;
    }
    return;
  }
  Execute(command, 0);
}

void Chip::Execute(std::uint8_t command, std::uint32_t field) {
  const std::uint32_t value = field >> 1 & 0x3FFFFF;
  const std::uint32_t step = WordRegion(pc_) ? 2 : 1;
  switch (command) {
    case 0x80:
      pc_ = value;
      break;
    case 0xF8:
      pc_ += step;
      break;
    case 0xFC:
    case 0xFE:
      if (command & 0x02) pc_ += step;
      break;
    case 0x18:
      pending_ = Pending{command, pc_, value & 0xF, now_ + kBulkErase};
      break;
    case 0xF0:
      pending_ = Pending{command, pc_, 0, now_ + kPageErase};
      break;
    case 0xC0:
    case 0xE0:
      pending_ = Pending{command, pc_, WordRegion(pc_) ? value & 0xFFFF : value & 0xFF,
                         now_ + (WordRegion(pc_) ? kWordWrite : kByteWrite)};
      if (command & 0x20) pc_ += step;
      break;
    default:
      break;  // not a command of this set: ignored
  }
}

void Chip::Settle(bool cut) {
  const auto p = *pending_;
  pending_.reset();
  if (cut) {
    ++cut_short;
    return;
  }
  if (p.command == 0x18) {
    if (code_protected && (p.value & 0x8)) {
      EraseAll();
      return;
    }
    if (p.value & 0x1) std::ranges::fill(eeprom, 0xFF);
    if (p.value & 0x2) std::ranges::fill(flash, 0xFF);
    if (p.value & 0x4) std::ranges::fill(user_id, 0xFF);
    if (p.value & 0x8) std::ranges::fill(config, 0xFF);
    return;
  }
  if (p.command == 0xF0) {
    const auto page = p.pc & ~0xFFu;
    if (p.pc < spec.flash_bytes && !code_protected)
      std::fill_n(flash.begin() + page, std::min<std::uint32_t>(256, spec.flash_bytes - page),
                  0xFF);
    else if (p.pc >= kUserIds && p.pc < kUserIds + spec.user_id_bytes)
      std::ranges::fill(user_id, 0xFF);
    return;
  }
  // Program Data.
  auto* low = Byte(p.pc & (WordRegion(p.pc) ? ~1u : ~0u));
  if (!low) return;
  if (p.pc < spec.flash_bytes && (code_protected || failing_word == (p.pc & ~1u))) return;
  if (p.pc >= spec.eeprom_base && p.pc < spec.eeprom_base + spec.eeprom_bytes) {
    *low = static_cast<std::uint8_t>(p.value);  // EEPROM bytes are replaced
  } else if (WordRegion(p.pc)) {
    low[0] &= static_cast<std::uint8_t>(p.value);  // flash cells only go from 1 to 0
    low[1] &= static_cast<std::uint8_t>(p.value >> 8);
  } else {
    *low &= static_cast<std::uint8_t>(p.value);
  }
}

void Chip::EraseAll() {
  for (auto* memory : {&flash, &user_id, &config, &eeprom}) std::ranges::fill(*memory, 0xFF);
  code_protected = false;
}

bool Chip::WordRegion(std::uint32_t a) const {
  return !(a >= kConfig && a < kConfig + spec.config_bytes) &&
         !(a >= spec.eeprom_base && a < spec.eeprom_base + spec.eeprom_bytes);
}

std::uint8_t* Chip::Byte(std::uint32_t a) {
  if (a < spec.flash_bytes) return &flash[a];
  if (a >= kUserIds && a < kUserIds + spec.user_id_bytes) return &user_id[a - kUserIds];
  if (a >= kConfig && a < kConfig + spec.config_bytes) return &config[a - kConfig];
  if (a >= spec.eeprom_base && a < spec.eeprom_base + spec.eeprom_bytes)
    return &eeprom[a - spec.eeprom_base];
  return nullptr;
}

std::uint32_t Chip::Read(std::uint32_t a) const {
  if (a == kRevision) return spec.revision_id;
  if (a == kDevice) return spec.device_id;
  auto* self = const_cast<Chip*>(this);
  if (!WordRegion(a)) {
    const auto* byte = self->Byte(a);
    return byte ? *byte : 0;
  }
  const auto even = a & ~1u;
  if (even < spec.flash_bytes && code_protected) return 0;
  const auto* low = self->Byte(even);
  if (!low) return 0;
  return static_cast<std::uint32_t>(low[1]) << 8 | low[0];
}

}  // namespace model8
