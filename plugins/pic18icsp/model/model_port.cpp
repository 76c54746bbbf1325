#include "plugins/pic18icsp/model/model_port.h"

namespace pic18icsp::model {

Pins Circuit::ToPins(std::uint32_t out) const {
  auto level = [out](const Line& line) {
    return line.mask != 0 && ((out & line.mask) != 0) != line.inverted;
  };
  return Pins{level(pgc), level(pgd_out), level(vpp), level(vdd), level(pgm)};
}

Circuit CircuitFromValues(std::span<const std::uint32_t, 13> v, std::uint32_t pgm_mask) {
  // Value order: CLOCK_MASK, DATA_FROM_PIC_MASK, DATA_TO_PIC_MASK, VPP_MASK, VCC_MASK, CLOCK_INV,
  // DATA_FROM_PIC_INV, DATA_TO_PIC_INV, VPP_INV, VCC_INV, DelayIO, DelayProg, LPT_port_@.
  auto line = [](std::uint32_t mask, std::uint32_t inv) {
    return Circuit::Line{mask, inv == 0x20};
  };
  return Circuit{line(v[0], v[5]), line(v[2], v[7]), line(v[1], v[6]),
                 line(v[3], v[8]), line(v[4], v[9]), Circuit::Line{pgm_mask, false}};
}

std::vector<bool> ModelPort::Run(std::span<const Step> steps) {
  std::vector<bool> levels;
  for (const Step& step : steps) {
    if (counts_.steps >= fail_at_) throw PortError("The parallel port stopped answering.");
    const bool cable = counts_.steps < pull_at_;
    last_out_ = step.out;
    pins_ = cable ? circuit_.ToPins(step.out) : Pins{};
    if (chip_) chip_->Drive(pins_, now_);
    now_ += step_time_;
    ++counts_.steps;
    if (step.sample) {
      ++counts_.samples;
      const bool line = cable ? DataLine(pins_, chip_ ? chip_->Output(now_) : std::nullopt) : true;
      levels.push_back(cable ? circuit_.InputPin(line) : true);
    }
  }
  return levels;
}

void ModelPort::Hold(std::chrono::microseconds time) {
  ++counts_.holds;
  now_ += time;
  if (chip_) chip_->Drive(pins_, now_);
}

}  // namespace pic18icsp::model
