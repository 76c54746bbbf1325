// A PIC18 of the 4-bit-command families in its socket, at pin level: it powers up with VDD,
// enters programming mode only by the documented sequence (VDD, then MCLR/VPP raised with PGC and
// PGD low, or PGM first for low-voltage entry), shifts commands and operands in LSb first on the
// falling edges of PGC, executes the handful of core instructions the programming sequences use,
// drives PGD for the reading commands, and holds program memory, data EEPROM, ID locations and
// configuration. Writes and erases take the documented minimum times: cut short, they fail as the
// silicon would, leaving the cells as they were.
//
// Written from the programming specifications on its own, never from the plug-in's engine: a
// mistake shared by both would hide itself.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/pic18icsp/model/pins.h"

namespace pic18icsp::model {

struct ChipSpec {
  std::string name;
  std::uint16_t device_id;  // DEVID2:DEVID1 as read, revision included
  std::uint32_t program_bytes;
  std::uint32_t eeprom_bytes;
  std::uint32_t write_buffer;  // program-memory holding registers
  std::uint32_t boot_bytes;    // the boot block is [0, boot_bytes)
  std::uint32_t block_bytes;  // code-protection block n is [n * block_bytes, (n + 1) * block_bytes)
  std::array<std::uint8_t, 14> config_mask;
  std::array<std::uint8_t, 14> config_erased;
  // The words that, written to 0x3C0005 and 0x3C0004 in that order, erase the whole chip; a
  // family without the 0x3C0005 register has no first word.
  std::optional<std::uint16_t> erase_3c0005;
  std::uint16_t erase_3c0004;
  bool needs_wren;         // flash and configuration writes need EECON1.WREN
  bool needs_unlock;       // data EEPROM writes need 55h, AAh written to EECON2 first
  SimTime p9, p9_config;   // least PGC high time of a row and of a configuration write
  SimTime p10;             // least PGC low time after a write
  SimTime p11;             // a bulk erase
  SimTime p11a;            // a data EEPROM write
  SimTime p12;             // no clock this long after MCLR/VPP rises
  SimTime p13;             // VDD up this long before MCLR/VPP rises
  SimTime p15;             // PGM up this long before MCLR/VPP rises (low-voltage entry)
  SimTime min_half_clock;  // the least high or low time of PGC
};

// The model's own table of the parts it can stand for; nullopt for an unknown name.
std::optional<ChipSpec> FindChipSpec(std::string_view name);

class FourBitChip final : public ChipModel {
 public:
  explicit FourBitChip(ChipSpec spec);

  void Drive(const Pins& pins, SimTime now) override;
  std::optional<bool> Output(SimTime now) const override;

  // The memories, as a test sets them up and reads them back.
  std::vector<std::uint8_t> program;
  std::vector<std::uint8_t> eeprom;
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 14> config{};

  // A cell whose `bits` stay 1 whatever is written.
  void StickBits(std::uint32_t address, std::uint8_t bits) { stuck_[address] |= bits; }
  void EraseAll();

  // What the chip went through, for the tests and the benchmark.
  struct Record {
    std::uint64_t clocks = 0;      // PGC pulses in programming mode
    std::uint64_t row_writes = 0;  // program and ID rows written in full time
    std::uint64_t config_writes = 0;
    std::uint64_t eeprom_writes = 0;
    std::uint64_t erases = 0;
    std::uint64_t entries = 0;
    SimTime required_waits{0};        // the documented minimum waits of what was done
    std::vector<std::string> faults;  // every rule the programmer broke, in words
  };
  const Record& record() const { return record_; }
  bool programming() const { return mode_; }
  // The levels on the chip's pins, as last driven.
  const Pins& pins() const { return pins_; }
  const ChipSpec& spec() const { return spec_; }

 private:
  void PowerDown();
  void Fault(std::string what);
  void RisingEdge(SimTime now);
  void FallingEdge(bool data, SimTime now);
  void CommandDecoded(SimTime now);
  void OperandDone(SimTime now);
  void Execute(std::uint16_t instruction, SimTime now);
  void TableWrite(std::uint16_t operand, bool increment, bool start);
  std::uint8_t TableRead(std::uint32_t address) const;
  std::uint8_t Sfr(std::uint8_t address, SimTime now);
  void SetSfr(std::uint8_t address, std::uint8_t value, SimTime now);
  void FinishEepromWrite(SimTime now);
  bool Protected(std::uint32_t address) const;
  void ProgramRow(std::uint32_t base, std::uint32_t size, const std::uint8_t* latch);
  std::uint8_t Stuck(std::uint32_t address) const;

  ChipSpec spec_;
  Record record_;
  Pins pins_;
  std::map<std::uint32_t, std::uint8_t> stuck_;

  // Power and mode entry.
  std::optional<SimTime> vdd_since_, pgm_since_;
  bool mode_ = false;
  SimTime entered_at_{0};
  SimTime last_edge_{0};

  // The serial shift: bits 0-3 are the command, 4-19 the operand.
  int bit_ = 0;
  std::uint8_t command_ = 0;
  std::uint16_t operand_ = 0;
  std::optional<std::uint8_t> out_byte_;  // what a reading command shifts out
  bool driving_ = false;
  bool out_level_ = true;

  // The core's registers.
  std::uint8_t w_ = 0, tablat_ = 0, eecon1_ = 0, eedata_ = 0, eeadr_ = 0, eeadrh_ = 0;
  std::uint32_t tblptr_ = 0;
  std::uint8_t erase_3c0004_ = 0xFF, erase_3c0005_ = 0xFF;
  std::uint8_t unlock_ = 0;  // 1 after 55h to EECON2, 2 after AAh
  std::vector<std::uint8_t> latch_;
  std::array<std::uint8_t, 8> id_latch_{};

  // Work in progress.
  enum class Pending { kNone, kRow, kIdRow, kConfig };
  Pending pending_ = Pending::kNone;  // armed by a "start programming" table write
  std::uint32_t pending_address_ = 0;
  std::uint8_t pending_byte_ = 0;
  std::optional<SimTime> pulse_from_;   // PGC high of the programming NOP
  std::optional<SimTime> quiet_until_;  // no PGC rise before this (P10 after a write)
  bool erase_armed_ = false;
  std::optional<SimTime> erase_from_;
  struct EepromWrite {
    std::uint32_t address;
    std::uint8_t value;
    SimTime done;
  };
  std::optional<EepromWrite> eeprom_write_;
};

}  // namespace pic18icsp::model
