// The chip models' side of the programmer: pin levels in, the chip's data output back, on a
// simulated clock.
//
// A model sees only what a chip in the socket would: the levels on PGC, PGD, MCLR/VPP, VDD and
// PGM and when they change. It never sees port bits, steps or batches, so it checks the timing
// and the protocol the plug-in puts on the wires, not what the plug-in meant to do.
#pragma once

#include <chrono>
#include <optional>

namespace pic18icsp::model {

// Simulated time since the model was made.
using SimTime = std::chrono::nanoseconds;

// The levels the programmer drives onto the chip's pins. `pgd` is the programmer's side of the
// open-collector data line: true = released (pulled high), false = pulled low.
struct Pins {
  bool pgc = false;
  bool pgd = false;
  bool vpp = false;
  bool vdd = false;
  bool pgm = false;

  bool operator==(const Pins&) const = default;
};

class ChipModel {
 public:
  virtual ~ChipModel() = default;
  // The pins from `now` on. Called at every step of the programmer, with `now` never going back.
  virtual void Drive(const Pins& pins, SimTime now) = 0;
  // The level the chip drives on PGD at `now`, or nothing while it listens.
  virtual std::optional<bool> Output(SimTime now) const = 0;
};

// The data line as both ends pull it: low when either side pulls it low.
inline bool DataLine(const Pins& pins, std::optional<bool> chip) {
  return pins.pgd && chip.value_or(true);
}

}  // namespace pic18icsp::model
