// A chip model at the far end of an adapter's pins, for the stand-ins of libftdi1 and libgpiod:
// the programmer's circuit turns the adapter's output bits into pin levels, and the data pin's
// level comes back on the circuit's input bit.
#pragma once

#include "plugins/pic18icsp/model/model_port.h"
#include "tests/pic18icsp_port/standin.h"

namespace pic18icsp::model {

class ChipTarget : public standin::Target {
 public:
  ChipTarget(ChipModel& chip, const Circuit& circuit) : chip_(chip), circuit_(circuit) {}

  void Set(std::uint32_t out) override {
    out_ = out;
    pins_ = circuit_.ToPins(out);
    chip_.Drive(pins_, now_);
  }
  std::uint32_t Pins() override {
    const bool line = DataLine(pins_, chip_.Output(now_));
    const std::uint32_t in = circuit_.pgd_in.mask;
    return (out_ & ~in) | (circuit_.InputPin(line) ? in : 0);
  }
  void Pass(std::chrono::nanoseconds time) override {
    now_ += time;
    chip_.Drive(pins_, now_);
  }
  SimTime now() const { return now_; }

 private:
  ChipModel& chip_;
  Circuit circuit_;
  model::Pins pins_;
  std::uint32_t out_ = 0;
  SimTime now_{0};
};

}  // namespace pic18icsp::model
