// The lines as the protocol engines drive them: chip-side levels in, batches of port steps out.
//
// An engine queues line states (one per step of DelayIO), marks the steps whose data level it
// wants, and flushes the batch to the port at the points where it needs the answers or a
// real-time wait. Long batches are what let a USB adapter send a whole row in one transfer.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "plugins/pic18icsp/port/port.h"
#include "plugins/pic18icsp/wiring.h"

namespace pic18icsp {

class Bus {
 public:
  Bus(Port& port, const Wiring& wiring) : port_(port), wiring_(wiring) {}

  // Appends one step with these levels; `sample` asks for the chip's data level at its end.
  void Step(const Lines& lines, bool sample = false);
  // Drives what is queued; returns the chip's data level of each sampled step, in order.
  std::vector<bool> Flush();
  // Drives what is queued, then keeps the lines as they are for `time`.
  void Hold(std::chrono::microseconds time);
  // Drops what is queued and puts every line in its safe state. Never throws: it runs on the way
  // out of errors, where a second failure must not hide the first.
  void Safe() noexcept;

  // The port's guaranteed step time, 0 when it has none (Port::StepTime).
  std::chrono::nanoseconds StepTime() const { return port_.StepTime(); }

  const Lines& lines() const { return lines_; }
  const Wiring& wiring() const { return wiring_; }

 private:
  Port& port_;
  Wiring wiring_;
  Lines lines_;
  std::vector<pic18icsp::Step> batch_;
};

}  // namespace pic18icsp
