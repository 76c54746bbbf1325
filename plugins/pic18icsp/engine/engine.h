// What a protocol engine does for the plug-in, whatever the chip's command family: enter and
// leave programming mode, read the device ID, read, erase and write the memory regions.
//
// An engine drives a Bus and nothing else. It does not know how the lines reach the chip (that is
// the wiring's and the port's business), nor about images, files or the user (that is the
// entry-point layer's). Each command family brings its own engine and its parts as data; the
// entry-point layer picks the engine through the part's family (family.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

#include "plugins/pic18icsp/bus.h"

namespace pic18icsp {

enum class Region {
  kProgram,  // program memory from address 0
  kEeprom,   // data EEPROM from its address 0
  kId,       // the ID locations (8 bytes at 0x200000)
  kConfig,   // the configuration bytes (from 0x300000)
};

// What the user's settings ask of an engine.
struct EngineSettings {
  // The time a row write is given (DelayProg); an engine never gives less than the part's
  // documented minimum.
  std::chrono::microseconds row_time{1600};
  // Enter programming mode through the PGM pin instead of the high programming voltage.
  bool low_voltage = false;
};

// A request the chip cannot meet as asked (a region the part lacks, a write that is not whole
// rows). Programming faults of the chip itself show up when the memory is read back.
class EngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Engine {
 public:
  virtual ~Engine() = default;

  // Powers the chip and enters programming mode by the family's documented sequence.
  virtual void Enter() = 0;
  // Leaves programming mode and puts every line in its safe state; never throws, so it can run
  // on every way out.
  virtual void Exit() noexcept = 0;

  // The word at 0x3FFFFE (DEVID2:DEVID1), revision bits included.
  virtual std::uint16_t ReadDeviceId() = 0;

  virtual void Read(Region region, std::uint32_t offset, std::span<std::uint8_t> out) = 0;
  // The bytes a Write of `region` takes at a time (the write buffer; 1 for single bytes).
  virtual std::size_t WriteUnit(Region region) const = 0;
  // Writes whole units at a unit-aligned offset into memory that is erased.
  virtual void Write(Region region, std::uint32_t offset, std::span<const std::uint8_t> data) = 0;
  // Erases everything: program memory, data EEPROM, ID locations, configuration, protection.
  virtual void EraseAll() = 0;
};

}  // namespace pic18icsp
