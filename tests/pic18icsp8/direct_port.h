// A port wired straight to a target: each step's outputs are held for the step's time, and a
// sample is the input pin at the end of its step. Simulated time only.
#pragma once

#include <chrono>
#include <vector>

#include "plugins/pic18icsp/port/port.h"
#include "tests/pic18icsp_port/standin.h"

namespace model8 {

class DirectPort : public pic18icsp::Port {
 public:
  DirectPort(standin::Target& target, std::uint32_t input, std::chrono::nanoseconds step)
      : target_(target), input_(input), step_(step) {}

  std::vector<bool> Run(std::span<const pic18icsp::Step> steps) override {
    std::vector<bool> levels;
    for (const auto& step : steps) {
      target_.Set(step.out);
      target_.Pass(step_);
      if (step.sample) levels.push_back((target_.Pins() & input_) != 0);
    }
    ++batches;
    return levels;
  }
  void Hold(std::chrono::microseconds time) override { target_.Pass(time); }

  int batches = 0;

 private:
  standin::Target& target_;
  std::uint32_t input_;
  std::chrono::nanoseconds step_;
};

}  // namespace model8
