#include "plugins/pic18icsp/bus.h"

namespace pic18icsp {

void Bus::Step(const Lines& lines, bool sample) {
  lines_ = lines;
  batch_.push_back({Encode(wiring_, lines), sample});
}

std::vector<bool> Bus::Flush() {
  if (batch_.empty()) return {};
  std::vector<bool> levels = port_.Run(batch_);
  batch_.clear();
  for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = ChipData(wiring_, levels[i]);
  return levels;
}

void Bus::Hold(std::chrono::microseconds time) {
  Flush();
  port_.Hold(time);
}

void Bus::Safe() noexcept {
  batch_.clear();
  lines_ = kSafeLines;
  const pic18icsp::Step safe{Encode(wiring_, kSafeLines), false};
  try {
    port_.Run({&safe, 1});
  } catch (const std::exception&) {
    // The port is gone; there is nothing left to drive.
  }
}

}  // namespace pic18icsp
