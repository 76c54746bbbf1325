// A Port whose far end is a chip model: the programmer's circuit (masks and inversions, read from
// the same thirteen values a user sets) turns each step's port bits into pin levels, and a
// simulated clock advances by the step time per step and by the asked time per Hold.
//
// The circuit is decoded here on its own, not through the plug-in's wiring code, so a mistake in
// that code shows as a chip that does not answer.
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "plugins/pic18icsp/model/pins.h"
#include "plugins/pic18icsp/port/port.h"

namespace pic18icsp::model {

// Which port bit reaches which chip pin, and whether the circuit inverts it.
struct Circuit {
  struct Line {
    std::uint32_t mask = 0;
    bool inverted = false;
  };
  Line pgc, pgd_out, pgd_in, vpp, vdd, pgm;

  Pins ToPins(std::uint32_t out) const;
  // The port's input pin level for the chip's data line at `line_level`.
  bool InputPin(bool line_level) const { return line_level != pgd_in.inverted; }
};

// The circuit of a programmer wired as the thirteen values say (value order as seeded), with the
// PGM pin on `pgm_mask` (0 = not wired).
Circuit CircuitFromValues(std::span<const std::uint32_t, 13> values, std::uint32_t pgm_mask);

struct PortCounts {
  std::uint64_t steps = 0;    // output states written
  std::uint64_t samples = 0;  // input reads
  std::uint64_t holds = 0;
};

class ModelPort : public Port {
 public:
  // `chip` may be null: an empty socket.
  ModelPort(ChipModel* chip, const Circuit& circuit, SimTime step_time)
      : chip_(chip), circuit_(circuit), step_time_(step_time) {}

  std::vector<bool> Run(std::span<const Step> steps) override;
  void Hold(std::chrono::microseconds time) override;
  std::chrono::nanoseconds StepTime() const override { return step_time_; }

  // The cable comes out after this many more steps: the chip loses every pin and the input pin
  // floats high.
  void PullCableAfter(std::uint64_t steps) { pull_at_ = counts_.steps + steps; }
  // The port itself fails (the device disappears) after this many more steps.
  void FailAfter(std::uint64_t steps) { fail_at_ = counts_.steps + steps; }

  SimTime now() const { return now_; }
  const PortCounts& counts() const { return counts_; }
  const Pins& pins() const { return pins_; }
  // The port bits of the last step, as the port left them.
  std::uint32_t last_out() const { return last_out_; }

 private:
  ChipModel* chip_;
  Circuit circuit_;
  SimTime step_time_;
  SimTime now_{0};
  Pins pins_;
  std::uint32_t last_out_ = 0;
  PortCounts counts_;
  std::uint64_t pull_at_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t fail_at_ = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace pic18icsp::model
