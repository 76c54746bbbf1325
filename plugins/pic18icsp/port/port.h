// A programmer's port as the protocol engines see it: a word of output bits and one input bit.
//
// The engine never talks to a register, a USB adapter or a GPIO chip itself. It hands the port a
// batch of steps (a whole command, or a whole row) and gets back the input level of each step it
// asked to sample. A port may send the whole batch in one transfer (FTDI synchronous bit-bang),
// write it step by step (ppdev, GPIO), or feed it to the chip model in the tests; the engine
// cannot tell which.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace pic18icsp {

// One state of the output lines. `out` holds the port's raw output bits (bit n = data bit Dn of
// a parallel port or an FTDI adapter, line offset n of a GPIO chip), with the wiring's masks and
// inversions already applied. The port drives `out`, keeps it for at least its step time, and
// when `sample` is set reads the input pin at the end of that time.
struct Step {
  std::uint32_t out = 0;
  bool sample = false;
};

// A port that can no longer drive its lines: the device is gone, the cable pulled, the adapter
// unplugged. The text says what happened in words a user can act on.
class PortError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Port {
 public:
  virtual ~Port() = default;

  // Drives the steps in order and returns the input pin's level (true = high) for each sampled
  // step, in order. Throws PortError when the port fails (a cable pulled, a device gone).
  virtual std::vector<bool> Run(std::span<const Step> steps) = 0;

  // Keeps the outputs as they are for at least `time` of real time (row writes, erases).
  virtual void Hold(std::chrono::microseconds time) = 0;

  // The least time one step lasts, when the port guarantees it (0 when it does not). An engine
  // that knows it can put a short wait into the batch as steps of unchanged lines instead of a
  // Hold, so a batched port sends a whole row, waits included, in one transfer.
  virtual std::chrono::nanoseconds StepTime() const { return std::chrono::nanoseconds{0}; }
};

}  // namespace pic18icsp
