// A PIC18 of the 8-bit-command families (Q10, Q43, Q84) in its socket, at pin level: it powers up
// with VDD, enters programming mode only by the documented sequences (MCLR/VPP raised with PGC and
// PGD low, or MCLR low and the 32-bit key), shifts commands and payloads in MSb first on the
// falling edges of PGC, drives PGD for the reading command, and holds program memory, user IDs,
// configuration and data EEPROM. Writes and erases take their minimum times: cut short, they fail
// as the silicon would, leaving the cells as they were.
//
// Written from Microchip's documents on its own, never from the plug-in's engine: a mistake
// shared by both would hide itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/pic18icsp/model/pins.h"

namespace pic18icsp::model {

struct EightBitSpec {
  std::string name;
  std::uint16_t device_id;
  std::uint16_t revision_id;
  std::uint32_t program_bytes;
  std::uint32_t user_id_bytes;
  std::uint32_t config_bytes;
  std::uint32_t eeprom_base;
  std::uint32_t eeprom_bytes;
  // The configuration byte holding code protection and its bits, each 0 when on: the one that
  // protects program memory, the one that protects data EEPROM (the same bit in some families).
  std::uint32_t protection_byte;
  std::uint8_t program_protection;
  std::uint8_t eeprom_protection;
};

// The model's own table of the parts it can stand for; nullopt for an unknown name. Parts whose
// device ID is not documented are given `id` by the caller.
std::optional<EightBitSpec> FindEightBitSpec(std::string_view name);
EightBitSpec EightBitSpecOf(std::string_view family, std::string name, std::uint16_t id,
                            std::uint32_t program_bytes);

class EightBitChip final : public ChipModel {
 public:
  explicit EightBitChip(EightBitSpec spec);

  void Drive(const Pins& pins, SimTime now) override;
  std::optional<bool> Output(SimTime now) const override;

  bool programming() const { return mode_ == Mode::kHighVoltage || mode_ == Mode::kLowVoltage; }
  const EightBitSpec& spec() const { return spec_; }
  // Code protection, as the configuration bytes now hold it.
  bool program_protected() const { return Cleared(spec_.program_protection); }
  bool eeprom_protected() const { return Cleared(spec_.eeprom_protection); }

  // The memories, as a test sets them up and reads them back.
  std::vector<std::uint8_t> program, user_id, config, eeprom;
  bool lvp_enabled = true;
  // TENTH, no clock this long after entry (NOT FOUND; the plug-in's chosen figure). A test may
  // shorten it to see what a chip that starts listening at once makes of a stream.
  SimTime entry_hold = std::chrono::microseconds(250);
  std::optional<std::uint32_t> failing_word;  // a program-memory word that will not program

  struct Record {
    int entries = 0;
    int writes = 0;                      // Program Data completed in full time
    int erases = 0;                      // bulk and page erases completed
    int cut_short = 0;                   // writes and erases given less than their time
    int misframed = 0;                   // entries and frames whose timing was violated
    std::vector<std::uint8_t> commands;  // every command decoded, in order
  };
  const Record& record() const { return record_; }

 private:
  enum class Mode { kOff, kIdle, kHighVoltage, kLowVoltage, kBroken };
  struct Pending {
    std::uint8_t command;
    std::uint32_t pc;
    std::uint32_t value;
    SimTime done;
  };

  bool Cleared(std::uint8_t bits) const {
    return spec_.protection_byte < config.size() && (config[spec_.protection_byte] & bits) != bits;
  }
  void Rise(SimTime now);
  void Fall(bool bit, SimTime now);
  void Decode(std::uint8_t command);
  void Execute(std::uint8_t command, std::uint32_t field, SimTime now);
  void Settle(bool cut);
  std::uint32_t Read(std::uint32_t address) const;
  std::uint8_t* Byte(std::uint32_t address);
  bool WordRegion(std::uint32_t address) const;

  EightBitSpec spec_;
  Record record_;
  Mode mode_ = Mode::kOff;
  Pins pins_;
  SimTime quiet_since_{0};  // PGC and PGD low since
  SimTime entered_{0};
  SimTime last_fall_{0};
  std::uint32_t key_ = 0;
  std::uint32_t pc_ = 0;
  int bits_ = 0;  // 8 command bits, then 24 payload bits for the commands that have one
  std::uint32_t shift_ = 0;
  std::optional<std::uint8_t> payload_for_;
  bool await_delay_ = false;
  bool too_early_ = false;
  std::optional<std::uint32_t> out_field_;  // a read's 24-bit field
  std::optional<bool> driving_;
  std::optional<Pending> pending_;
};

}  // namespace pic18icsp::model
