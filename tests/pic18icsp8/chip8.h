// A pin-level model of a PIC18 of the 8-bit-command families (Q10, Q43, Q84) in programming
// mode, written from Microchip's documents on its own (it shares no code with the plug-in's
// encoder): it watches the lines, enters programming mode only by the documented sequences,
// decodes commands on the documented edges, drives the data line on reads, holds the memories
// and lets a write or erase given too little time fail.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/pic18icsp_port/standin.h"

namespace model8 {

using std::chrono::nanoseconds;

// Which port bits lead to which pin. `from_chip` is the bit the programmer reads the data pin
// on; it may equal `to_chip` (one wire) or be a separate bit (the resistor-split data line).
struct Wires {
  std::uint32_t clock, to_chip, from_chip, vpp, vdd;
};

struct Spec {
  std::string name;
  std::uint16_t device_id;
  std::uint16_t revision_id;
  std::uint32_t flash_bytes;
  std::uint32_t user_id_bytes;
  std::uint32_t config_bytes;
  std::uint32_t eeprom_base;
  std::uint32_t eeprom_bytes;
};

// The parts the tests use, with the figures of their documents.
Spec Q43(std::string name, std::uint16_t id, std::uint32_t flash_bytes);
Spec Q84(std::string name, std::uint16_t id, std::uint32_t flash_bytes);
Spec Q10(std::string name, std::uint16_t id, std::uint32_t flash_bytes, std::uint32_t eeprom);

class Chip : public standin::Target {
 public:
  Chip(Spec spec, Wires wires);

  void Set(std::uint32_t pins) override;
  std::uint32_t Pins() override;
  void Pass(nanoseconds time) override;

  bool Programming() const { return mode_ == Mode::kHighVoltage || mode_ == Mode::kLowVoltage; }
  nanoseconds Now() const { return now_; }

  // What a test may look at or set up.
  Spec spec;
  std::vector<std::uint8_t> flash, user_id, config, eeprom;
  bool code_protected = false;
  bool lvp_enabled = true;
  std::optional<std::uint32_t> failing_word;  // a program memory word that will not program
  int cut_short = 0;                          // writes and erases given less than their time
  int misframed = 0;                          // commands or entries whose timing was violated
  std::vector<std::uint8_t> commands;         // every command decoded, in order
  int entries = 0;

 private:
  enum class Mode { kOff, kIdle, kHighVoltage, kLowVoltage, kBroken };
  struct Pending {
    std::uint8_t command;
    std::uint32_t pc;
    std::uint32_t value;
    nanoseconds done;
  };

  void Rise();
  void Fall(bool bit);
  void Decode(std::uint8_t command);
  void Execute(std::uint8_t command, std::uint32_t value);
  void Settle(bool cut);
  std::uint32_t Read(std::uint32_t address) const;
  std::uint8_t* Byte(std::uint32_t address);
  bool WordRegion(std::uint32_t address) const;
  void EraseAll();

  Wires wires_;
  Mode mode_ = Mode::kOff;
  nanoseconds now_{};
  std::uint32_t pins_ = 0;
  nanoseconds quiet_since_{};  // clock and data low since
  nanoseconds entered_{};
  nanoseconds last_fall_{};
  std::uint32_t key_ = 0;
  std::uint32_t pc_ = 0;
  // The shifter: 8 command bits, then 24 payload bits for the commands that have one.
  int bits_ = 0;
  std::uint32_t shift_ = 0;
  std::optional<std::uint8_t> payload_for_;
  bool too_early_ = false;
  bool await_delay_ = false;
  std::optional<std::uint32_t> out_field_;  // a read's 24-bit field while the chip drives
  std::optional<bool> driving_;
  std::optional<Pending> pending_;
};

}  // namespace model8
